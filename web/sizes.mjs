// The table of docs/playground.md that says what a visit downloads, made
// from the sizes the build measured (build/wasm/playground/sizes.json):
//
//   node web/sizes.mjs [--write] [SIZES.json]
//
// checks that the table still tells the build's sizes within the tolerance
// of tests/support/doc_figures.mjs (the test web_sizes), or with --write
// puts the build's figures into the doc, with the commit they were measured
// on. Each file's bytes and gzipped bytes are held, and the totals.
import { readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import {
  FLOOR,
  TOLERANCE,
  commitProblem,
  currentCommit,
  figuresOff,
  heading,
  markedBlock,
  measuredIn,
  n,
} from "../tests/support/doc_figures.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const write = process.argv.includes("--write");
const given = process.argv.slice(2).find((a) => !a.startsWith("--"));
const sizesPath = given || join(process.env.MORLIX_PLAYGROUND || join(root, "build/wasm/playground"), "sizes.json");
const built = JSON.parse(readFileSync(sizesPath, "utf8"));

const WHAT = {
  "index.html": "",
  "style.css": "",
  "app.js": " (CodeMirror and the page)",
  "worker.js": "",
  "morlix.js": " (Emscripten's loader)",
  "morlix.wasm": " (compiler, frontend, dump, interpreter)",
  "library.json": " (the standard library, `lib/`)",
  "examples.json": " (the example games and tutorial steps)",
};
const totalOf = (sizes) =>
  Object.values(sizes).reduce((a, s) => ({ bytes: a.bytes + s.bytes, gzip: a.gzip + s.gzip }), { bytes: 0, gzip: 0 });

function block(sizes, measured) {
  const rows = Object.entries(sizes).map(([file, s]) => `| \`${file}\`${WHAT[file] ?? ""} | ${n(s.bytes)} | ${n(s.gzip)} |`);
  const total = totalOf(sizes);
  return [
    heading(measured, "web_sizes", "file"),
    "",
    "| File | Bytes | Gzipped |",
    "|---|---|---|",
    ...rows,
    `| **all** | **${n(total.bytes)}** | **${n(total.gzip)}** |`,
  ].join("\n");
}

// Every figure of the table by name, the totals included.
function figures(sizes) {
  const all = { ...sizes, all: totalOf(sizes) };
  return Object.fromEntries(
    Object.entries(all).flatMap(([file, s]) => [
      [`${file} bytes`, s.bytes],
      [`${file} gzipped`, s.gzip],
    ]),
  );
}

const doc = markedBlock(join(root, "docs/playground.md"), "<!-- sizes: made by web/sizes.mjs -->", "<!-- /sizes -->");
if (write) {
  const measured = currentCommit(root, ["docs/playground.md"]);
  doc.write(block(built, measured));
  console.log(`docs/playground.md: the sizes of ${sizesPath}, ${measured}`);
  process.exit(0);
}

const fail = (why) => {
  console.error(
    `docs/playground.md's table of sizes: ${why}\n\n` +
      "Run `node web/sizes.mjs --write` after `cmake --build --preset wasm` (best in a clean worktree, so that the\n" +
      "table names the commit it was measured on) to put the build's figures in.",
  );
  process.exit(1);
};
// The doc's figures, read back: the block must be what --write makes of them.
const measured = measuredIn(doc.inside);
if (!measured) fail("it does not say which build it was measured on");
const documented = {};
for (const [, file, bytes, gzip] of doc.inside.matchAll(/^\| `([^`]+)`[^|]* \| ([\d,]+) \| ([\d,]+) \|$/gm)) {
  documented[file] = { bytes: Number(bytes.replaceAll(",", "")), gzip: Number(gzip.replaceAll(",", "")) };
}
if (doc.inside !== block(documented, measured))
  fail(`it is not the table web/sizes.mjs makes of its own figures (a total, a name or the wording changed by hand):\n${doc.inside}`);
const problem = commitProblem(root, measured);
if (problem) fail(problem);
const off = figuresOff(figures(documented), figures(built));
if (off.length) fail(`the build (${sizesPath}) is further from it than the tolerance:\n  ${off.join("\n  ")}`);
console.log(`docs/playground.md's sizes (${measured}) hold for ${sizesPath}, within ${TOLERANCE * 100} % or ${FLOOR} bytes`);

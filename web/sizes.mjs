// The table of docs/playground.md that says what a visit downloads, made
// from the sizes the build measured (build/wasm/playground/sizes.json):
//
//   node web/sizes.mjs [--write] [SIZES.json]
//
// checks that the table still tells the build's sizes (the test web_sizes),
// or with --write puts the build's figures into the doc, with the commit
// they were measured on.
//
// The check allows a tolerance: every change to the compiler or the page
// moves the sizes a little, and a table rewritten for each of them says no
// more than one rewritten for the changes that matter. It fails when a
// file's bytes, its gzipped bytes or the total of either differs from the
// doc's figure by more than TOLERANCE (or FLOOR bytes, whichever is larger:
// a small file's few bytes are noise), or when a file is added or gone.
import { execFileSync } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const TOLERANCE = 0.02;
const FLOOR = 256;

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const doc = join(root, "docs/playground.md");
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
const n = (x) => x.toLocaleString("en");
const totalOf = (sizes) =>
  Object.values(sizes).reduce((a, s) => ({ bytes: a.bytes + s.bytes, gzip: a.gzip + s.gzip }), { bytes: 0, gzip: 0 });
const allowed = (figure) => Math.max(Math.round(figure * TOLERANCE), FLOOR);

// The block between the markers: which build, the tolerance, the table.
function block(sizes, measured) {
  const rows = Object.entries(sizes).map(([file, s]) => `| \`${file}\`${WHAT[file] ?? ""} | ${n(s.bytes)} | ${n(s.gzip)} |`);
  const total = totalOf(sizes);
  return [
    `Measured on the build of ${measured}.`,
    `\`web_sizes\` fails when a figure of a later build is more than ${TOLERANCE * 100} % (at least ${FLOOR} bytes)`,
    "away from this table's, or a file is added or gone.",
    "",
    "| File | Bytes | Gzipped |",
    "|---|---|---|",
    ...rows,
    `| **all** | **${n(total.bytes)}** | **${n(total.gzip)}** |`,
  ].join("\n");
}

const BEGIN = "<!-- sizes: made by web/sizes.mjs -->";
const END = "<!-- /sizes -->";
const text = readFileSync(doc, "utf8");
const a = text.indexOf(BEGIN);
const b = text.indexOf(END);
if (a < 0 || b < a) {
  console.error(`docs/playground.md has no ${BEGIN} ... ${END} block`);
  process.exit(1);
}
const inside = text.slice(a + BEGIN.length, b);
const withBlock = (body) => text.slice(0, a + BEGIN.length) + "\n" + body + "\n" + text.slice(b);

const git = (...args) => execFileSync("git", ["-C", root, ...args], { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] }).trim();

if (write) {
  const commit = git("rev-parse", "--short=7", "HEAD");
  const date = git("show", "-s", "--format=%cd", "--date=format:%-d %B %Y", "HEAD");
  // Whatever else is changed was built too, but is in no commit yet.
  const pending = git("status", "--porcelain", "--untracked-files=no")
    .split("\n")
    .filter((line) => line && !line.endsWith("docs/playground.md"));
  let measured = `commit \`${commit}\` (${date})`;
  if (pending.length) {
    measured += " with changes not committed then";
    console.error("web/sizes.mjs: the worktree has changes not committed; commit them, build and write again to name their commit");
  }
  writeFileSync(doc, withBlock(block(built, measured)));
  console.log(`docs/playground.md: the sizes of ${sizesPath}, ${measured}`);
  process.exit(0);
}

// The doc's figures, read back: the block must be what --write makes of them.
const fail = (why) => {
  console.error(
    `docs/playground.md's table of sizes: ${why}\n\n` +
      "Run `node web/sizes.mjs --write` after `cmake --build --preset wasm` (best in a clean worktree, so that the\n" +
      "table names the commit it was measured on) to put the build's figures in.",
  );
  process.exit(1);
};
const measuredMatch = inside.match(/^Measured on the build of (.*)\.$/m);
if (!measuredMatch) fail("it does not say which build it was measured on");
const measured = measuredMatch[1];
const documented = {};
for (const [, file, bytes, gzip] of inside.matchAll(/^\| `([^`]+)`[^|]* \| ([\d,]+) \| ([\d,]+) \|$/gm)) {
  documented[file] = { bytes: Number(bytes.replaceAll(",", "")), gzip: Number(gzip.replaceAll(",", "")) };
}
if (inside.trim() !== block(documented, measured)) {
  fail(`it is not the table web/sizes.mjs makes of its own figures (a total, a name or the wording changed by hand):\n${inside.trim()}`);
}
const commit = measured.match(/`([0-9a-f]{7,40})`/)?.[1];
try {
  if (!commit) throw new Error("no commit");
  git("cat-file", "-e", `${commit}^{commit}`);
} catch {
  // Only a checkout with its history can say; a source tree without .git is not judged.
  let isRepository = true;
  try {
    git("rev-parse", "--git-dir");
  } catch {
    isRepository = false;
  }
  if (isRepository) fail(`it names ${commit ? `\`${commit}\`, which is no commit of this repository` : "no commit"}`);
}

const off = [];
const compare = (what, doc, now) => {
  if (Math.abs(now - doc) > allowed(doc)) {
    const change = (((now - doc) / doc) * 100).toFixed(1);
    off.push(`${what}: ${n(doc)} in the table, ${n(now)} built (${change >= 0 ? "+" : ""}${change} %, ${n(allowed(doc))} allowed)`);
  }
};
for (const file of Object.keys(documented)) if (!(file in built)) off.push(`${file}: in the table, not built`);
for (const file of Object.keys(built)) if (!(file in documented)) off.push(`${file}: built, not in the table`);
for (const [file, s] of Object.entries(built)) {
  if (!(file in documented)) continue;
  compare(`${file} bytes`, documented[file].bytes, s.bytes);
  compare(`${file} gzipped`, documented[file].gzip, s.gzip);
}
const [was, now] = [totalOf(documented), totalOf(built)];
compare("all bytes", was.bytes, now.bytes);
compare("all gzipped", was.gzip, now.gzip);
if (off.length) fail(`the build (${sizesPath}) is further from it than the tolerance:\n  ${off.join("\n  ")}`);
console.log(`docs/playground.md's sizes (${measured}) hold for ${sizesPath}, within ${TOLERANCE * 100} % or ${FLOOR} bytes`);

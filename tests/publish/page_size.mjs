// docs/publish.md's table of what the published lighthouse weighs, and the
// README's round figure of it, held to the build (the test
// publish.page_size) within the tolerance of tests/support/doc_figures.mjs:
//
//   node tests/publish/page_size.mjs [--write] [MORLIX [PLAYER_BUILD_DIR [WORK_DIR]]]
//
// publishes examples/lighthouse.mlx with MORLIX (build/release/morlix), and
// measures the page and its parts: the module and its loader from the player
// build (build/player), the data file as `morlix build` writes it. With
// --write it puts the build's figures into both docs.
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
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
} from "../support/doc_figures.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const write = process.argv.includes("--write");
const [morlix = join(root, "build/release/morlix"), player = join(root, "build/player"), given] = process.argv
  .slice(2)
  .filter((a) => !a.startsWith("--"));
const work = given ?? mkdtempSync(join(tmpdir(), "morlix-page-size-"));
mkdirSync(work, { recursive: true });

const source = join(root, "examples/lighthouse.mlx");
const page = join(work, "lighthouse.html");
const data = join(work, "lighthouse.dat");
execFileSync(morlix, ["publish", source, "-o", page], { stdio: ["ignore", "ignore", "inherit"] });
execFileSync(morlix, ["build", source, "-o", data], { stdio: ["ignore", "ignore", "inherit"] });

const size = (path) => statSync(path).size;
const base64 = (bytes) => 4 * Math.ceil(bytes / 3);
const parts = {
  "the module (`player.wasm`), in base64": base64(size(join(player, "module/player.wasm"))),
  "its loader (`player.js`)": size(join(player, "module/player.js")),
  "the data file (`lighthouse.dat`), in base64": base64(size(data)),
};
const pageBytes = size(page);
parts["the page's script, styles and markup, the title"] = pageBytes - Object.values(parts).reduce((a, b) => a + b, 0);

const TOTAL = "**the page, `lighthouse.html`**";
function block(parts, measured) {
  const total = Object.values(parts).reduce((a, b) => a + b, 0);
  return [
    heading(measured, "publish.page_size"),
    "",
    "| Part of the published lighthouse | Bytes |",
    "|---|---|",
    ...Object.entries(parts).map(([part, bytes]) => `| ${part} | ${n(bytes)} |`),
    `| ${TOTAL} | **${n(total)}** |`,
  ].join("\n");
}

// The README's figure: the page in whole kilobytes.
const README = /(The lighthouse published is\s+about )(\d+)( KB)/;
const readmePath = join(root, "README.md");
const readme = readFileSync(readmePath, "utf8");
if (!README.test(readme)) throw new Error("README.md says no 'The lighthouse published is about N KB'");

const doc = markedBlock(join(root, "docs/publish.md"), "<!-- page size: made by tests/publish/page_size.mjs -->", "<!-- /page size -->");
if (write) {
  const measured = currentCommit(root, ["docs/publish.md", "README.md"]);
  doc.write(block(parts, measured));
  writeFileSync(readmePath, readme.replace(README, (_, before, _kb, after) => before + Math.round(pageBytes / 1000) + after));
  console.log(`docs/publish.md and README.md: the lighthouse's page of ${morlix}, ${measured}`);
  process.exit(0);
}

const fail = (why) => {
  console.error(
    `docs/publish.md's table of the published lighthouse: ${why}\n\n` +
      "Run `node tests/publish/page_size.mjs --write` after `cmake --build --preset release` (best in a clean\n" +
      "worktree, so that the table names the commit it was measured on) to put the build's figures in.",
  );
  process.exit(1);
};
const measured = measuredIn(doc.inside);
if (!measured) fail("it does not say which build it was measured on");
const documented = {};
for (const [, part, bytes] of doc.inside.matchAll(/^\| (.+) \| ([\d,]+) \|$/gm)) documented[part] = Number(bytes.replaceAll(",", ""));
if (doc.inside !== block(documented, measured))
  fail(`it is not the table the script makes of its own figures (the total, a name or the wording changed by hand):\n${doc.inside}`);
const problem = commitProblem(root, measured);
if (problem) fail(problem);
const off = figuresOff(
  { ...documented, [TOTAL]: Object.values(documented).reduce((a, b) => a + b, 0) },
  { ...parts, [TOTAL]: pageBytes },
);
const readmeKB = Number(readme.match(README)[2]);
if (Math.abs(readmeKB * 1000 - pageBytes) > Math.max(pageBytes * TOLERANCE, 1000))
  off.push(`README.md: about ${readmeKB} KB, the page is ${n(pageBytes)} bytes`);
if (off.length) fail(`the build is further from it than the tolerance:\n  ${off.join("\n  ")}`);
console.log(`docs/publish.md's lighthouse (${measured}) holds for the page of ${n(pageBytes)} bytes, within ${TOLERANCE * 100} % or ${FLOOR} bytes`);

// The table of docs/playground.md that says what a visit downloads, made
// from the sizes the build measured (build/wasm/playground/sizes.json):
//
//   node web/sizes.mjs [--write] [SIZES.json]
//
// checks that the table is the one the build gives (the test web_sizes),
// or with --write puts that table into the doc.
import { readFileSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const doc = join(root, "docs/playground.md");
const write = process.argv.includes("--write");
const given = process.argv.slice(2).find((a) => !a.startsWith("--"));
const sizesPath = given || join(process.env.MORLIX_PLAYGROUND || join(root, "build/wasm/playground"), "sizes.json");
const sizes = JSON.parse(readFileSync(sizesPath, "utf8"));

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
const rows = Object.entries(sizes).map(([file, s]) => `| \`${file}\`${WHAT[file] ?? ""} | ${n(s.bytes)} | ${n(s.gzip)} |`);
const total = Object.values(sizes).reduce((a, s) => ({ bytes: a.bytes + s.bytes, gzip: a.gzip + s.gzip }), { bytes: 0, gzip: 0 });
const table = ["| File | Bytes | Gzipped |", "|---|---|---|", ...rows, `| **all** | **${n(total.bytes)}** | **${n(total.gzip)}** |`].join("\n");

const BEGIN = "<!-- sizes: made by web/sizes.mjs -->";
const END = "<!-- /sizes -->";
const text = readFileSync(doc, "utf8");
const a = text.indexOf(BEGIN);
const b = text.indexOf(END);
if (a < 0 || b < a) {
  console.error(`docs/playground.md has no ${BEGIN} ... ${END} block`);
  process.exit(1);
}
const wanted = text.slice(0, a + BEGIN.length) + "\n" + table + "\n" + text.slice(b);
if (write) {
  writeFileSync(doc, wanted);
  console.log(`docs/playground.md: the sizes of ${sizesPath}`);
} else if (wanted !== text) {
  console.error(`docs/playground.md's table of sizes is not the build's:\n${text.slice(a + BEGIN.length, b).trim()}\n\nthe build gives:\n${table}\n\n` +
    "Run `node web/sizes.mjs --write` after `cmake --build --preset wasm` to put the build's figures in.");
  process.exit(1);
}

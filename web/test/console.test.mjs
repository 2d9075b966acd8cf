// The console reader against real compilations: the WebAssembly module, run
// in node, compiles small projects, and each report must land on the file,
// line and text it is about.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import { readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { compile, dump } from "../src/module.js";
import { parseConsole, byteColumnToIndex } from "../src/console.js";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const out = process.env.MORLIX_PLAYGROUND || join(root, "build/wasm/playground");

async function loadModule() {
  const createMorlix = createRequire(import.meta.url)(join(out, "morlix.js"));
  return createMorlix({ wasmBinary: readFileSync(join(out, "morlix.wasm")) });
}
const wasm = await loadModule();

const lighthouse = readFileSync(join(root, "examples/lighthouse.mlx"), "utf8");
const ok = "(adventure t 1)\n";

// Each case: the files (the first is the main source), then every report as
// [file, line, message, the text underlined].
const CASES = [
  ["a statement the compiler does not know, and the token after it",
    { "g.mlx": ok + "(object box)\n(frob 1)\n" },
    [["g.mlx", 3, "Unknown statement type", "frob"], ["g.mlx", 3, "Expecting EOF", "1"]]],
  ["a report inside an include file names that file and its line",
    { "g.mlx": ok + "@rooms.mlx\n(object box)\n", "rooms.mlx": "(object hall)\n(bogus 1)\n" },
    [["rooms.mlx", 2, "Unknown statement type", "bogus"], ["rooms.mlx", 2, "Expecting EOF", "1"]]],
  ["numbering goes on in the including file after the include",
    { "g.mlx": ok + "@rooms.mlx\n(object box)\n(oops 1)\n", "rooms.mlx": "(object hall)\n" },
    [["g.mlx", 4, "Unknown statement type", "oops"], ["g.mlx", 4, "Expecting EOF", "1"]]],
  ["nested includes, each report in its own file",
    { "g.mlx": ok + "@a.mlx\n(define (f) (setq 7 1))\n", "a.mlx": "@b.mlx\n\n(define (g) (setq 8 1))\n",
      "b.mlx": "(define (h) (setq 9 1))\n" },
    [["b.mlx", 1, "Expecting IDENTIFIER", "9"], ["a.mlx", 3, "Expecting IDENTIFIER", "8"],
      ["g.mlx", 3, "Expecting IDENTIFIER", "7"]]],
  ["a line joined to an include file's last line without a newline",
    { "g.mlx": ok + "@a.mlx\n(define (f) (setq 7 1))\n", "a.mlx": "(object hall)\n(define (g) (setq 8 1))" },
    [["a.mlx", 2, "Expecting IDENTIFIER", "8"], ["g.mlx", 3, "Expecting IDENTIFIER", "7"]]],
  ["a string across lines: the next line's token",
    { "g.mlx": ok + '(define s "one\ntwo" 3 4)\n' },
    [["g.mlx", 3, "Expecting )", "3"], ["g.mlx", 3, "Expecting EOF", "4"]]],
  ["a string is underlined whole",
    { "g.mlx": ok + '(define x "s" "t \\" u" y)\n' },
    [["g.mlx", 2, "Expecting )", '"t \\" u"'], ["g.mlx", 2, "Expecting EOF", "y"]]],
  ["the end of input inside a form lands on the last line",
    { "g.mlx": ok + "(object box\n  (property a 1)\n" },
    [["g.mlx", 4, "Expecting )", ""]]],
  ["characters of several bytes before the report",
    { "g.mlx": ok + '(define s "Ünïcödé ✓ 😀" 1 (bad 2))\n' },
    [["g.mlx", 2, "Expecting )", "1"], ["g.mlx", 2, "Unknown statement type", "bad"],
      ["g.mlx", 2, "Expecting EOF", "2"]]],
  ["tabs before the report",
    { "g.mlx": ok + "\t\t(define (f) (setq\t5 1))\n" },
    [["g.mlx", 2, "Expecting IDENTIFIER", "5"]]],
  ["a report without a place",
    { "g.mlx": ok + "(define x y)\n" },
    [[null, 0, "Object y is undefined", null]]],
];

for (const [name, files, want] of CASES) {
  test(name, () => {
    const result = compile(wasm, { files, main: Object.keys(files)[0] });
    const got = result.diagnostics.filter((d) => d.severity === "error")
      .map((d) => [d.file, d.line, d.message, d.file ? files[d.file].slice(d.from, d.to) : null]);
    assert.deepEqual(got, want, result.console);
  });
}

test("a clean compilation: no reports, the statistics, the data file and its dump", () => {
  const result = compile(wasm, { files: { "lighthouse.mlx": lighthouse }, main: "lighthouse.mlx" });
  assert.equal(result.status, 0);
  assert.deepEqual(result.diagnostics, []);
  assert.equal(result.statistics.errors, 0);
  assert.equal(result.statistics.objects, Number(/\[ objects:\s+(\d+) \]/.exec(result.console)[1]));
  assert.ok(result.statistics.objects > 1);
  assert.ok(result.data.length > 1024);
  const text = dump(wasm, { json: false }).text;
  assert.match(text, /lighthouse/);
  assert.equal(JSON.parse(dump(wasm, { json: true }).text).header.adventure_name, "lighthouse");
});

test("an include file that is not there stops the compilation at its directive", () => {
  const files = { "g.mlx": ok + "(object box)\n@missing.mlx\n" };
  const result = compile(wasm, { files, main: "g.mlx" });
  assert.equal(result.status, 1);
  assert.equal(result.data.length, 0);
  assert.equal(result.fatal, "Can't open include file: missing.mlx");
  const [d] = result.diagnostics;
  assert.deepEqual([d.severity, d.file, d.line, files["g.mlx"].slice(d.from, d.to)], ["fatal", "g.mlx", 3, "@missing.mlx"]);
  assert.equal(result.statistics, null);
});

test("the compiler's informational lines are listed, not counted", () => {
  const parsed = parseConsole("morlixc version 1.2\nType of word foo is unknown\n[ errors:     0 ]\n", "g.mlx", 0);
  assert.deepEqual(parsed.diagnostics.map((d) => [d.severity, d.message]), [["info", "Type of word foo is unknown"]]);
});

test("byte columns become character offsets", () => {
  assert.equal(byteColumnToIndex("aé✓😀b", 0), 0);
  assert.equal(byteColumnToIndex("aé✓😀b", 3), 2);
  assert.equal(byteColumnToIndex("aé✓😀b", 6), 3);
  assert.equal(byteColumnToIndex("aé✓😀b", 10), 5);
  assert.equal(byteColumnToIndex("ab", 4), 4);
});

// The module against real compilations: run in node, it compiles small
// projects as `morlix build` does, and each report must land on the file,
// line and text it is about; the data file, statistics and dump come back.
import { test } from "node:test";
import assert from "node:assert/strict";
import { createRequire } from "node:module";
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { compile, analyse, dump, putLibrary, symbolFile, playStart, playFeed } from "../src/module.js";
import { byteColumnToIndex } from "../src/diagnostics.js";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const out = process.env.MORLIX_PLAYGROUND || join(root, "build/wasm/playground");

async function loadModule() {
  const createMorlix = createRequire(import.meta.url)(join(out, "morlix.js"));
  return createMorlix({ wasmBinary: readFileSync(join(out, "morlix.wasm")) });
}
const wasm = await loadModule();
// The standard library as the page bundles it, and a file of our own in the
// library's folder: a warning and an error in it.
const library = putLibrary(wasm, {
  ...JSON.parse(readFileSync(join(out, "library.json"), "utf8")),
  "lib/faulty.mlx": "(define (never-called) 1)\n(define (f) (setq 5 1))\n",
});

// Both steps, as the page takes them after a change.
function build(files, main = Object.keys(files)[0]) {
  const compiled = compile(wasm, { files, main });
  return { ...compiled, morlixcData: compiled.data, ...analyse(wasm, { files, main, library: library.files }) };
}

// The standalone game that uses the whole language (no include files).
const lighthouse = readFileSync(join(root, "tests/fixtures/tour.mlx"), "utf8");
const ok = "(adventure t 1)\n";

// Each case: the files (the first is the main source), then every error as
// [file, line, message, the text underlined].
const CASES = [
  ["a statement the compiler does not know",
    { "g.mlx": ok + "(object box (noun box))\n(frob 1)\n" },
    [["g.mlx", 3, 'unknown statement "frob"', "frob"]]],
  ["a report inside an include file names that file and its line",
    { "g.mlx": ok + "@rooms.mlx\n(object box (noun box))\n", "rooms.mlx": "(object hall (noun hall))\n(bogus 1)\n" },
    [["rooms.mlx", 2, 'unknown statement "bogus"', "bogus"]]],
  ["numbering goes on in the including file after the include",
    { "g.mlx": ok + "@rooms.mlx\n(object box (noun box))\n(oops 1)\n", "rooms.mlx": "(object hall (noun hall))\n" },
    [["g.mlx", 4, 'unknown statement "oops"', "oops"]]],
  ["nested includes, each report in its own file",
    { "g.mlx": ok + "@a.mlx\n(define (f) (setq 7 1))\n", "a.mlx": "@b.mlx\n\n(define (g) (setq 8 1))\n",
      "b.mlx": "(define (h) (setq 9 1))\n" },
    [["b.mlx", 1, "expected a name, found 9", "9"], ["a.mlx", 3, "expected a name, found 8", "8"],
      ["g.mlx", 3, "expected a name, found 7", "7"]]],
  ["a form never closed is reported where it opens",
    { "g.mlx": ok + "(object box\n  (property a 1)\n" },
    [["g.mlx", 2, `missing ')': "(object box" at 2:1 is never closed`, "("]]],
  ["characters of several bytes before the report",
    { "g.mlx": ok + '(define s "Ünïcödé ✓ 😀" 1 (bad 2))\n' },
    [["g.mlx", 2, "expected ')', found 1", "1"]]],
  ["a tab before the report",
    { "g.mlx": ok + "(define (f) (setq\t5 1))\n" },
    [["g.mlx", 2, "expected a name, found 5", "5"]]],
  ["a name never defined, and what was meant",
    { "g.mlx": ok + "(define x 1 y z)\n" },
    [["g.mlx", 2, 'undefined object "z": it is used here but never defined; did you mean "x"?', "z"]]],
];

for (const [name, files, want] of CASES) {
  test(name, () => {
    const result = build(files);
    const got = result.diagnostics.filter((d) => d.severity === "error")
      .map((d) => [d.file, d.line, d.message, d.from !== undefined ? files[d.file].slice(d.from, d.to) : null]);
    assert.deepEqual(got, want, result.console);
  });
}

// The cases of `morlix build` (tests/frontend/cases/): the page's reports
// and their notes, each as the first line `morlix build` prints for it,
// are those of its standard error, each placed in its file.
const casesDir = join(root, "tests/frontend/cases");
for (const file of readdirSync(casesDir).filter((f) => f.endsWith(".mlx")).sort()) {
  const name = file.slice(0, -".mlx".length);
  test(`the case ${name} reads as morlix build tells it`, () => {
    const files = { "game.mlx": readFileSync(join(casesDir, file), "utf8") };
    const includes = join(casesDir, `${name}.d`);
    if (existsSync(includes))
      for (const f of readdirSync(includes)) files[f] = readFileSync(join(includes, f), "utf8");
    const result = build(files, "game.mlx");
    const want = readFileSync(join(casesDir, `${name}.stderr`), "utf8").split("\n")
      .filter((line) => /^[^ ].*?: (error|warning|note): /.test(line) && !line.startsWith("morlix build: "));
    const headline = (item, severity) => {
      const w = item.where;
      return `${w.file}${w.line > 0 ? `:${w.line}:${w.column}` : ""}: ${severity}: ${item.message}`;
    };
    const got = result.diagnostics.flatMap((d) => [headline(d, d.severity), ...d.notes.map((n) => headline(n, "note"))]);
    assert.deepEqual(got, want);
    for (const item of result.diagnostics.flatMap((d) => [d, ...d.notes]))
      if (item.line > 0) assert.ok(item.from !== undefined, `${headline(item, "")} is placed in its file`);
  });
}

test("a clean compilation: no reports, the statistics, the data file and its dump", () => {
  const result = build({ "lighthouse.mlx": lighthouse });
  assert.equal(result.status, 0);
  assert.deepEqual(result.diagnostics.map((d) => d.message), []);
  assert.equal(result.statistics.errors, 0);
  assert.equal(result.statistics.objects, Number(/\[ objects:\s+(\d+) \]/.exec(result.console)[1]));
  assert.ok(result.statistics.objects > 1);
  assert.ok(result.data.length > 1024);
  const text = dump(wasm, { json: false }).text;
  assert.match(text, /lighthouse/);
  assert.equal(JSON.parse(dump(wasm, { json: true }).text).header.adventure_name, "lighthouse");
});

test("an include file that is not there stops the compilation at its directive", () => {
  const files = { "g.mlx": ok + "(object box (noun box))\n@missing.mlx\n" };
  const result = build(files);
  assert.equal(result.fatal, true);
  assert.equal(result.data.length, 0);
  assert.equal(result.statistics, null);
  const [d] = result.diagnostics;
  assert.match(d.message, /^cannot find include file "missing.mlx"/);
  assert.deepEqual([d.severity, d.file, d.line, files["g.mlx"].slice(d.from, d.to)], ["error", "g.mlx", 3, "@missing.mlx"]);
});

test("an include is found beside the file that includes it, as morlix build finds it", () => {
  const files = {
    "rooms/main.mlx": ok + "@hall.mlx\n(object box (noun box))\n",
    "rooms/hall.mlx": "(object hall (noun hall))\n(define (f) (setq 5 1))\n",
  };
  const result = build(files);
  assert.equal(result.fatal, false);
  assert.ok(result.data.length > 0);
  assert.equal(result.statistics.objects, 2);
  const [d] = result.diagnostics.filter((x) => x.severity === "error");
  assert.deepEqual([d.file, d.line, files[d.file].slice(d.from, d.to)], ["rooms/hall.mlx", 2, "5"]);
});

test("the library is found after the project's files, as morlix build finds it", () => {
  const step = readFileSync(join(root, "examples/tutorial/step1.mlx"), "utf8");
  assert.match(step, /^@lib\/morlix\.mlx$/m);
  const result = build({ "step1.mlx": step });
  assert.deepEqual(result.diagnostics.map((d) => d.message), []);
  assert.equal(result.status, 0);
  assert.ok(result.statistics.objects > 10, "the library's objects are compiled in");
  // morlixc's step finds it from the project's top, as run from the
  // repository's root: the same bytes.
  assert.deepEqual(result.morlixcData, result.data);

  // A file of the author's by the same name is used instead.
  const own = build({ "g.mlx": ok + "@lib/morlix.mlx\n", "lib/morlix.mlx": "(object box (noun box))\n" });
  assert.equal(own.statistics.objects, 1);
  assert.deepEqual(own.morlixcData, own.data);
});

test("in a library file, warnings are not reported and errors are, placed in it", () => {
  const result = build({ "g.mlx": ok + "@lib/faulty.mlx\n" });
  const name = `${library.dir}/lib/faulty.mlx`;
  assert.deepEqual(result.diagnostics.map((d) => [d.severity, d.file, d.line, d.warning]), [["error", name, 2, ""]]);
  const [d] = result.diagnostics;
  assert.equal(library.files[name].slice(d.from, d.to), "5");
  assert.deepEqual([d.file, d.line], [name, 2]);
});

test("warnings carry their names, notes their places", () => {
  const files = { "g.mlx": ok + "(define (f) 1)\n(object box (noun box))\n(object box (noun crate))\n" };
  const result = build(files);
  assert.equal(result.errorCount, 0);
  const byName = Object.fromEntries(result.diagnostics.map((d) => [d.warning, d]));
  assert.equal(files["g.mlx"].slice(byName["unused-function"].from, byName["unused-function"].to), "f");
  const again = byName.redefinition;
  assert.equal(again.line, 4);
  assert.deepEqual(again.notes.map((n) => [n.line, files["g.mlx"].slice(n.from, n.to)]), [[3, "box"]]);
  assert.deepEqual([again.file, again.line, again.column, again.severity], ["g.mlx", 4, 9, "warning"]);
});

test("the names the build defines, placed in their files, and a run-time error named by them", () => {
  const files = {
    "g.mlx": ok + "@rooms.mlx\n(define (spin) (while t 1))\n(object box (noun box))\n(action turn (verb turn) (code (spin)))\n",
    "rooms.mlx": "(object hall (noun hall))\n",
  };
  const result = build(files);
  assert.equal(result.errorCount, 0);
  const named = Object.fromEntries(result.definitions.map((d) => [d.name, d]));
  assert.deepEqual([named.hall.kind, named.hall.file, named.hall.line], ["object", "rooms.mlx", 1]);
  assert.equal(files["rooms.mlx"].slice(named.hall.from, named.hall.to), "hall");
  assert.deepEqual([named.spin.kind, files["g.mlx"].slice(named.spin.from, named.spin.to)], ["function", "spin"]);
  // The whole symbol file, asked for when a game starts, names the place.
  const { symbols } = symbolFile(wasm, { main: "g.mlx" });
  playStart(wasm, { data: result.data, budget: 100000, seed: 1, symbols });
  assert.match(playFeed(wasm, { line: "turn" }).text, /\[Run-time error in function spin at g\.mlx:3, code offset \d+: the turn ran past its budget of instructions\]/);
  // Its data file hash is version 2's, as docs/symbols.md defines it; a file
  // of version 1, with its FNV-1a of every byte, is read as well.
  const header = JSON.parse(symbols);
  assert.deepEqual([header.version, header.data_size, header.data_hash], [2, result.data.length, laneHash(result.data)]);
  const v1 = symbols.replace('"version": 2', '"version": 1').replace(/"data_hash": \d+/, `"data_hash": ${fnv1a(result.data)}`);
  playStart(wasm, { data: result.data, budget: 100000, seed: 1, symbols: v1 });
  assert.match(playFeed(wasm, { line: "turn" }).text, /\[Run-time error in function spin at g\.mlx:3/);
  // A symbol file of other bytes is not used: the routine is then a number.
  playStart(wasm, { data: result.data, budget: 100000, seed: 1, symbols: symbols.replace(/"data_hash": \d+/, '"data_hash": 1') });
  assert.match(playFeed(wasm, { line: "turn" }).text, /\[Run-time error in function 1 at code offset \d+/);
});

// The symbol file's data file hashes (docs/symbols.md): version 2's, FNV-1a
// over 32-bit little-endian words in eight lanes, then over the lanes; and
// version 1's, FNV-1a over every byte.
function laneHash(bytes) {
  const words = new Uint8Array(Math.ceil(bytes.length / 4) * 4);
  words.set(bytes);
  const view = new DataView(words.buffer);
  const lanes = new Array(8).fill(2166136261);
  for (let i = 0; i < words.length / 4; i++) lanes[i % 8] = Math.imul(lanes[i % 8] ^ view.getUint32(4 * i, true), 16777619) >>> 0;
  return lanes.reduce((hash, lane) => Math.imul(hash ^ lane, 16777619) >>> 0, 2166136261);
}
function fnv1a(bytes) {
  return bytes.reduce((hash, byte) => Math.imul(hash ^ byte, 16777619) >>> 0, 2166136261);
}

test("byte columns become character offsets", () => {
  assert.equal(byteColumnToIndex("aé✓😀b", 0), 0);
  assert.equal(byteColumnToIndex("aé✓😀b", 3), 2);
  assert.equal(byteColumnToIndex("aé✓😀b", 6), 3);
  assert.equal(byteColumnToIndex("aé✓😀b", 10), 5);
  assert.equal(byteColumnToIndex("ab", 4), 4);
});

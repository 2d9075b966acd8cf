// Calls into the WebAssembly module (web/wasm/exports.cpp): the same code
// serves the page's worker and the tests, which load the module in node.
import { placeDiagnostics, placeRange } from "./diagnostics.js";

const encoder = new TextEncoder();
const decoder = new TextDecoder();

// Copies bytes into the module's memory for the length of `use`.
function withBytes(wasm, bytes, use) {
  const ptr = wasm._malloc(Math.max(1, bytes.length));
  wasm.HEAPU8.set(bytes, ptr);
  try {
    return use(ptr, bytes.length);
  } finally {
    wasm._free(ptr);
  }
}

const withString = (wasm, text, use) => withBytes(wasm, encoder.encode(text + "\0"), use);
const view = (wasm, ptr, size) => wasm.HEAPU8.subarray(ptr, ptr + size);

// The eleven figures that end morlixc's console, in order.
export const STATISTICS = [
  "words", "word types", "objects", "actions", "variables", "data", "code", "dictionary", "text",
  "save area", "errors",
];

// The statistics of a console text, or null when it does not end with them
// (after a fatal error).
export function readStatistics(console) {
  const lines = console.split("\n").filter((l) => l !== "").slice(-STATISTICS.length);
  const statistics = {};
  for (const [i, line] of lines.entries()) {
    const m = /^\[ ([a-z ]+):\s+(-?\d+) \]$/.exec(line);
    if (!m || m[1] !== STATISTICS[i]) return null;
    statistics[m[1]] = Number(m[2]);
  }
  return lines.length === STATISTICS.length ? statistics : null;
}

// Puts the standard library into the module, once: `files` ({ name: text },
// by names beneath the library's folder, "lib/morlix.mlx"), as the page
// bundles them. Returns the module's library folder and the files by the
// names reports give them (beneath that folder), for placing those reports
// and showing the files.
export function putLibrary(wasm, files) {
  const dir = wasm.UTF8ToString(wasm._mlx_library_dir());
  const named = {};
  for (const [name, text] of Object.entries(files)) {
    withString(wasm, name, (namePtr) =>
      withBytes(wasm, encoder.encode(text), (ptr, size) => wasm._mlx_put_library_file(namePtr, ptr, size)),
    );
    named[`${dir}/${name}`] = text;
  }
  return { dir, files: named };
}

// The first step after a change: compiles the project's `files`
// ({ name: text }) with `main` as the source, as morlixc does. Returns what
// it printed, its statistics (null after a fatal error) and the data file
// (empty after a fatal error).
export function compile(wasm, { files, main }) {
  const started = performance.now();
  wasm._mlx_clear_files();
  for (const [name, text] of Object.entries(files)) {
    withString(wasm, name, (namePtr) =>
      withBytes(wasm, encoder.encode(text), (ptr, size) => wasm._mlx_put_file(namePtr, ptr, size)),
    );
  }
  const status = withString(wasm, main, (ptr) => wasm._mlx_compile(ptr));
  const compiled = performance.now();
  const console = decoder.decode(view(wasm, wasm._mlx_console(), wasm._mlx_console_size()));
  const data = view(wasm, wasm._mlx_data(), wasm._mlx_data_size()).slice();
  return {
    started: performance.timeOrigin + started,
    finished: performance.timeOrigin + performance.now(),
    status,
    console,
    data,
    statistics: readStatistics(console),
    compileMs: compiled - started,
  };
}

// The second step, on the files of the last compile: the diagnostics of
// `morlix build`, placed in `files` (see diagnostics.js), whether the
// compilation ended early, the counts of errors and warnings, and the data
// file and statistics as `morlix build` makes them (the same as the first
// step's unless an include is found differently). `library` is what
// putLibrary returned: a report in a library file is placed in it.
// Also the names the build defines, placed in the files (see definitions
// below).
export function analyse(wasm, { files, main, library = {} }) {
  const started = performance.now();
  const status = withString(wasm, main, (ptr) => wasm._mlx_analyse(ptr, 0));
  const report = JSON.parse(decoder.decode(view(wasm, wasm._mlx_report(), wasm._mlx_report_size())));
  const symbols = decoder.decode(view(wasm, wasm._mlx_symbols(), wasm._mlx_symbols_size()));
  return {
    definitions: definitions(symbols, { ...library, ...files }),
    status,
    data: view(wasm, wasm._mlx_data(), wasm._mlx_data_size()).slice(),
    statistics: report.statistics,
    diagnostics: placeDiagnostics(report.diagnostics, { ...library, ...files }),
    fatal: report.fatal,
    errorCount: report.error_count,
    warningCount: report.warning_count,
    analyseMs: performance.now() - started,
  };
}

// The whole symbol file (docs/symbols.md) of the same files, with the map
// from code back to the source that names a run-time error's place: asked
// for when a game starts, not on every change.
export function symbolFile(wasm, { main }) {
  withString(wasm, main, (ptr) => wasm._mlx_analyse(ptr, 1));
  return { symbols: decoder.decode(view(wasm, wasm._mlx_symbols(), wasm._mlx_symbols_size())) };
}

// Every name the symbol file defines, with what the editor shows of it:
// { kind, name, file, line, column, from, to, detail }, `from` and `to`
// its offsets in the file's text (when the file is known).
export function definitions(symbolText, files) {
  let parsed;
  try {
    parsed = JSON.parse(symbolText);
  } catch {
    return [];
  }
  const names = parsed.files || [];
  const cache = new Map();
  return (parsed.definitions || []).map((d) => {
    const file = names[d.file] ?? null;
    const range = file && placeRange({ file, line: d.line, column: d.column }, files, cache);
    const detail = [d.kind, d.class ? `of class ${d.class}` : "", d.object ? `of ${d.object}` : "",
      d.kind === "constant" ? `= ${d.number}` : ""].filter(Boolean).join(" ");
    return { kind: d.kind, name: d.name, file, line: d.line, column: d.column, from: range?.[0], to: range?.[1], detail };
  });
}

// morlixdump's text (or JSON) of the last compilation's data file.
export function dump(wasm, { json }) {
  const size = wasm._mlx_dump(json ? 1 : 0);
  return { text: decoder.decode(view(wasm, wasm._mlx_dump_text(), size)) };
}

// ---- playing ------------------------------------------------------------------

// What a game waits for, by the module's numbers.
export const WAITING = ["command", "yes-or-no", "save-name", "restore-name", "finished"];

// The state of the game after a step: the text it printed, what it waits
// for, and whether the step ended in a run-time error (a game stopped by its
// instruction budget among them).
function played(wasm, errorsBefore) {
  const size = wasm._mlx_play_output();
  const text = decoder.decode(view(wasm, wasm._mlx_play_text(), size));
  wasm._mlx_play_taken();
  const waiting = WAITING[wasm._mlx_play_waiting()] ?? null;
  return { text, waiting, failed: wasm._mlx_play_errors() > errorsBefore };
}

// Starts a game from the bytes of its data file; `symbols`, the symbol
// file of its build (text), names the place of a run-time error.
export function playStart(wasm, { data, budget, seed, symbols = "" }) {
  const refused = withBytes(wasm, data, (ptr, size) =>
    withBytes(wasm, encoder.encode(symbols), (names, namesSize) =>
      wasm._mlx_play_start(ptr, size, budget, seed, names, namesSize))) !== 0;
  const state = played(wasm, 0);
  return { ...state, refused };
}

// Gives the game the line it waits for.
export function playFeed(wasm, { line }) {
  const before = wasm._mlx_play_errors();
  withString(wasm, line, (ptr) => wasm._mlx_play_feed(ptr));
  return played(wasm, before);
}

export function playUndo(wasm) {
  const before = wasm._mlx_play_errors();
  const undone = wasm._mlx_play_undo() !== 0;
  return { ...played(wasm, before), undone };
}

export function playRestart(wasm) {
  const before = wasm._mlx_play_errors();
  wasm._mlx_play_restart();
  return played(wasm, before);
}

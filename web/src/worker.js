// The playground's worker: compiles and plays off the page's main thread,
// so a huge or hostile source, or a game caught in a loop, never freezes the
// page. It loads the WebAssembly module (morlix.js and morlix.wasm beside it)
// and the standard library (library.json), says it is ready with the
// library's files, and answers the page's messages one at a time:
//
//   { type: "compile", id, files: { name: text }, main }   morlixc's result
//   { type: "analyse", id }        the diagnostics of `morlix build`, same files
//   { type: "symbols", id }        the symbol file of the same files, for playing
//   { type: "dump", id, json }
//   { type: "play-start", id, data, budget, seed }
//   { type: "play-feed", id, line }
//   { type: "play-undo", id }
//   { type: "play-restart", id }
//
// each with { type: "done", of: type, id, ...answer }, or { type: "failed" }.
// The page ends a worker that takes too long and starts another. It keeps
// two: one compiles, the other plays.
import { compile, analyse, symbolFile, dump, putLibrary, playStart, playFeed, playUndo, playRestart } from "./module.js";

/* global createMorlix, importScripts */
importScripts("morlix.js");

let wasm = null;
// The standard library, bundled beside the page (library.json), is put into
// the module before the first request: `@lib/morlix.mlx` is found as
// `morlix build` finds it. By the names reports give its files.
let library = { dir: "", files: {} };
const ready = Promise.all([
  createMorlix(),
  fetch("library.json").then((r) => (r.ok ? r.json() : {})).catch(() => ({})),
]).then(([m, files]) => {
  wasm = m;
  library = putLibrary(wasm, files);
});

// The project of the last compile, which the analysis reads.
let project = null;

const handlers = {
  compile(module, request) {
    project = { files: request.files, main: request.main, library: library.files };
    return compile(module, project);
  },
  analyse: (module) => analyse(module, project),
  symbols: (module) => symbolFile(module, project),
  dump,
  "play-start": playStart,
  "play-feed": playFeed,
  "play-undo": playUndo,
  "play-restart": playRestart,
};

self.onmessage = async (event) => {
  await ready;
  const request = event.data;
  const handler = handlers[request.type];
  if (!handler) return;
  try {
    const answer = handler(wasm, request);
    const transfer = answer.data ? [answer.data.buffer] : [];
    self.postMessage({ ...answer, type: "done", of: request.type, id: request.id }, transfer);
  } catch (error) {
    self.postMessage({ type: "failed", of: request.type, id: request.id, message: String((error && error.message) || error) });
  }
};

ready.then(() => self.postMessage({ type: "ready", library }));

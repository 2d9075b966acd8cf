// Builds the playground page into one folder that any static file server
// can serve: the bundled page and worker scripts (esbuild, offline, from the
// packages of package-lock.json), the styles, the WebAssembly module, and
// the standard library, and the example games with every file they include.
//
//   node build.mjs --out DIR --wasm DIR
//
// --wasm names the folder that holds morlix.js and morlix.wasm (the CMake
// target morlix_web writes them into the output folder itself, the default).
import { build } from "esbuild";
import { copyFileSync, existsSync, mkdirSync, readFileSync, readdirSync, statSync, writeFileSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { gzipSync } from "node:zlib";

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, "..");

function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i >= 0 && process.argv[i + 1] ? resolve(process.argv[i + 1]) : fallback;
}
const out = option("--out", resolve(root, "build/wasm/playground"));
const wasmDir = option("--wasm", out);
mkdirSync(out, { recursive: true });

await build({
  entryPoints: { app: join(here, "src/main.js"), worker: join(here, "src/worker.js") },
  bundle: true,
  minify: true,
  format: "iife",
  target: ["chrome110", "firefox115", "safari16"],
  outdir: out,
  legalComments: "none",
  logLevel: "warning",
});
copyFileSync(join(here, "index.html"), join(out, "index.html"));
copyFileSync(join(here, "style.css"), join(out, "style.css"));
for (const f of ["morlix.js", "morlix.wasm"]) {
  if (wasmDir !== out) copyFileSync(join(wasmDir, f), join(out, f));
  if (!existsSync(join(out, f))) throw new Error(`${f} is missing from ${wasmDir}: build the morlix_web target first`);
}

function walk(dir) {
  if (!existsSync(dir)) return [];
  return readdirSync(dir).sort().flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? walk(path) : path.endsWith(".mlx") ? [path] : [];
  });
}

// ---- the standard library -----------------------------------------------------
//
// Every file under lib/, by its name from the repository's top
// ("lib/morlix.mlx"): the worker puts them into the module's library folder,
// where the page's compiles find them after the project's own files.
const library = Object.fromEntries(walk(join(root, "lib")).map((path) => [relative(root, path), readFileSync(path, "utf8")]));
writeFileSync(join(out, "library.json"), JSON.stringify(library));

// ---- the examples -----------------------------------------------------------
//
// Every game source under the folders below (a file with an `adventure`
// statement) is an example; the files it includes come along, found as the
// compiler finds them, beside the including file or from the repository's
// top, under the names the source gives them; the library's files stay out
// (the page has them).
const EXAMPLE_FOLDERS = [
  ["examples", "games"],
  ["docs/tutorial", "tutorial"],
  ["tutorial", "tutorial"],
];

function includes(text) {
  return text.split("\n").filter((l) => l.startsWith("@")).map((l) => l.slice(1).replace(/\r$/, ""));
}

function collect(mainPath) {
  const mainName = relative(root, mainPath).split("/").pop();
  const files = [{ name: mainName, text: readFileSync(mainPath, "utf8") }];
  const seen = new Set([mainName]);
  for (let i = 0; i < files.length; i++) {
    for (const name of includes(files[i].text)) {
      if (seen.has(name)) continue;
      seen.add(name);
      const found = [dirname(mainPath), root].map((d) => join(d, name)).find((p) => existsSync(p) && statSync(p).isFile());
      if (found && !(relative(root, found) in library)) files.push({ name, text: readFileSync(found, "utf8") });
    }
  }
  return files;
}

function title(text, fallback) {
  const first = text.split("\n").find((l) => l.startsWith(";"));
  const m = first && /^;+\s*(.+?)(?::|\.|$)/.exec(first);
  return m ? m[1].trim() : fallback;
}

const examples = [];
for (const [folder, group] of EXAMPLE_FOLDERS) {
  for (const path of walk(join(root, folder))) {
    const text = readFileSync(path, "utf8");
    if (!/^\s*\(adventure\b/im.test(text)) continue;
    const files = collect(path);
    const name = relative(root, path);
    // Tutorial steps may live beside the games, in a folder of their own.
    const kind = /(^|\/)tutorial/.test(name) ? "tutorial" : group;
    examples.push({ title: `${title(text, name)} (${name})`, group: kind, main: files[0].name, files });
  }
}
// The first example opens on a first visit: the example game, if present.
examples.sort((a, b) => (a.group === b.group ? 0 : a.group === "games" ? -1 : 1));
writeFileSync(join(out, "examples.json"), JSON.stringify(examples));

// ---- what a visitor downloads -----------------------------------------------
const sizes = {};
for (const f of ["index.html", "style.css", "app.js", "worker.js", "morlix.js", "morlix.wasm", "library.json", "examples.json"]) {
  const bytes = readFileSync(join(out, f));
  sizes[f] = { bytes: bytes.length, gzip: gzipSync(bytes, { level: 9 }).length };
}
writeFileSync(join(out, "sizes.json"), JSON.stringify(sizes, null, 2) + "\n");
const total = Object.values(sizes).reduce((a, s) => ({ bytes: a.bytes + s.bytes, gzip: a.gzip + s.gzip }), { bytes: 0, gzip: 0 });
console.log(`playground: ${Object.keys(sizes).length} files, ${total.bytes} bytes (${total.gzip} gzipped) in ${out}`);

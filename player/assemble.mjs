// Assembles the player page template: the page (page/player.html) with its
// styles, the module's loader (Emscripten's player.js), the page's script and
// the module itself (player.wasm, in base64) inlined, so that a published
// game is one file. What is left for `morlix publish` (and the playground's
// Publish) to fill in is the game: __MORLIX_TITLE__ and __MORLIX_GAME__
// (docs/publish.md).
//
//   node assemble.mjs --module DIR --out FILE
import { readFileSync, renameSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const option = (name) => {
  const i = process.argv.indexOf(name);
  if (i < 0 || !process.argv[i + 1]) throw new Error(`assemble.mjs: ${name} is needed`);
  return process.argv[i + 1];
};
const moduleDir = option("--module");
const out = option("--out");

const parts = {
  css: readFileSync(join(here, "page/player.css"), "utf8"),
  loader: readFileSync(join(moduleDir, "player.js"), "utf8"),
  page: readFileSync(join(here, "page/player.js"), "utf8"),
  module: readFileSync(join(moduleDir, "player.wasm")).toString("base64"),
};
for (const [name, text] of Object.entries(parts)) {
  // Inlined text must not end its element early, nor hold the game's places.
  if (/<\/(script|style)/i.test(text) || /__MORLIX_(TITLE|GAME)__/.test(text))
    throw new Error(`assemble.mjs: the ${name} cannot be inlined as it is`);
}
let page = readFileSync(join(here, "page/player.html"), "utf8");
for (const [name, text] of Object.entries(parts)) {
  const marker = `@@${name}@@`;
  if (page.split(marker).length !== 2) throw new Error(`assemble.mjs: ${marker} must be in the page once`);
  page = page.replace(marker, () => text);
}
for (const place of ["__MORLIX_TITLE__", "__MORLIX_GAME__"])
  if (page.split(place).length !== 2) throw new Error(`assemble.mjs: ${place} must be in the page once`);
writeFileSync(out + ".tmp", page);
renameSync(out + ".tmp", out);
console.log(`player page: ${page.length} bytes (module ${parts.module.length} in base64, loader ${parts.loader.length})`);

// The playground's Publish (publish.mjs) and `morlix publish` make the same
// file: the same template, game, title and author give the same bytes,
// awkward characters included; and the title found without --title agrees.
//   MORLIX=build/release/morlix MORLIX_ROOT=. MORLIX_PAGE=build/player/out/player.html \
//   MORLIX_WORK=DIR node --test player/test/same_page.test.mjs
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { test } from "node:test";
import { fillPlayerPage, gameTitle } from "../publish.mjs";

const morlix = resolve(process.env.MORLIX);
const root = resolve(process.env.MORLIX_ROOT);
const work = resolve(process.env.MORLIX_WORK);
const template = readFileSync(process.env.MORLIX_PAGE, "utf8");
rmSync(work, { recursive: true, force: true });
mkdirSync(work, { recursive: true });

const data = join(work, "lighthouse.dat");
execFileSync(morlix, ["build", "-o", data, join(root, "examples/lighthouse.mlx")]);
const bytes = new Uint8Array(readFileSync(data));

test("the same title, author and data file give the same page", () => {
  for (const [title, author] of [
    ["The Lighthouse", ""],
    ['Bells & <Whistles> "quoted" \\ back', "A. N. </script> Author"],
    ["Line\u2028sep\u2029ara\ttor\u0001", "Zoë 🦜 Ünïcode"],
  ]) {
    const out = join(work, "page.html");
    execFileSync(morlix, ["publish", "--title", title, "--author", author, "-o", out, data]);
    assert.equal(readFileSync(out, "utf8"), fillPlayerPage(template, { title, author, data: bytes }), title);
  }
});

test("without a title both find the same one", () => {
  const source = readFileSync(join(root, "examples/lighthouse.mlx"), "utf8");
  assert.equal(gameTitle({ source, data: bytes }), "The Lighthouse");
  assert.equal(gameTitle({ source: "(adventure lighthouse 2)\n", data: bytes }), "lighthouse");
  const out = join(work, "titled.html");
  execFileSync(morlix, ["publish", "-o", out, join(root, "examples/lighthouse.mlx")]);
  assert.equal(readFileSync(out, "utf8"), fillPlayerPage(template, { title: "The Lighthouse", data: bytes }));
  // A data file with no project and no source: the game's name.
  writeFileSync(join(work, "bare.dat"), bytes);
  execFileSync(morlix, ["publish", "-o", join(work, "bare.html"), join(work, "bare.dat")]);
  assert.equal(readFileSync(join(work, "bare.html"), "utf8"), fillPlayerPage(template, { title: "lighthouse", data: bytes }));
});

// The page `morlix publish` writes, as a player meets it: opened from disk in
// headless Chromium with the network cut, the lighthouse played to its win by
// its walkthrough typed into the command line, saved, reloaded and restored,
// a save of another build refused, and axe's checks on the page.
//
//   MORLIX=build/release/morlix MORLIX_ROOT=. MORLIX_WORK=DIR node --test player/test/player.test.mjs
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { basename, join, resolve } from "node:path";
import { after, before, test } from "node:test";
import { pathToFileURL } from "node:url";
import puppeteer from "puppeteer-core";
import { download, launch } from "../../tests/support/chromium.mjs";

const morlix = resolve(process.env.MORLIX);
const root = resolve(process.env.MORLIX_ROOT);
const work = resolve(process.env.MORLIX_WORK);
const axePath = createRequire(import.meta.url).resolve("axe-core/axe.min.js");

rmSync(work, { recursive: true, force: true });
mkdirSync(work, { recursive: true });
const publish = (...args) => execFileSync(morlix, ["publish", ...args], { cwd: work, encoding: "utf8" });

// The walkthrough: each command and what the game must answer, as
// `morlix test` reads it (whole lines, "~ " fragments, "/.../" patterns).
function walkthrough(path) {
  const steps = [];
  for (const line of readFileSync(path, "utf8").split("\n")) {
    if (line.startsWith("> ")) steps.push({ command: line.slice(2), expect: [] });
    else if (steps.length && line && !line.startsWith("#")) steps[steps.length - 1].expect.push(line);
  }
  return steps;
}
const steps = walkthrough(join(root, "examples/lighthouse.walk"));

let browser;
const requests = [];
const lighthouse = join(work, "lighthouse.html");

before(async () => {
  publish("--author", "The morlix project", "-o", lighthouse, join(root, "examples/lighthouse.mlx"));
  browser = await launch(puppeteer);
});
after(async () => {
  await browser?.close();
});

// A page that can reach nothing: every request but the file itself is
// refused and recorded, and the browser is offline besides.
async function open(file, page) {
  page ??= await browser.newPage();
  await page.setOfflineMode(true);
  await page.setRequestInterception(true);
  if (!page.listening) {
    page.on("request", (r) => {
      if (r.url() === pathToFileURL(file).href || r.url().startsWith("blob:")) return r.continue();
      requests.push(r.url());
      r.abort();
    });
    page.on("pageerror", (e) => requests.push(`page error: ${e.message}`));
    page.listening = true;
  }
  await page.goto(pathToFileURL(file).href);
  await page.waitForFunction(() => document.getElementById("command") === document.activeElement);
  return page;
}

// Types a line into the command line and returns what the game answered.
async function type(page, line) {
  const before = await page.$$eval("#transcript p", (ps) => ps.length);
  await page.type("#command", line);
  await page.keyboard.press("Enter");
  await page.waitForFunction((n) => document.querySelectorAll("#transcript p").length > n + 1 || document.querySelector("#transcript p:last-child")?.className === "echo", {}, before);
  return page.$$eval("#transcript p", (ps, n) => ps.slice(n + 1).map((p) => p.textContent).join("\n"), before);
}

function check(step, answer) {
  const lines = answer.split("\n");
  for (const want of step.expect) {
    if (want.startsWith("= ")) continue;
    if (want.startsWith("~ ")) assert.ok(answer.includes(want.slice(2)), `${step.command}: no "${want}" in\n${answer}`);
    else if (/^\/.*\/$/.test(want)) assert.match(answer, new RegExp(want.slice(1, -1)), step.command);
    else assert.ok(lines.includes(want), `${step.command}: no line "${want}" in\n${answer}`);
  }
}

const waiting = (page) => page.evaluate(() => new Promise((r) => document.addEventListener("morlix-played", (e) => r(e.detail.waiting), { once: true })));

test("the published page is one small file that shows the title and author and fetches nothing", async () => {
  const size = statSync(lighthouse).size;
  assert.ok(size < 400 * 1024, `the page is ${size} bytes`);
  const page = await open(lighthouse);
  assert.equal(await page.title(), "The Lighthouse");
  assert.equal(await page.$eval("h1", (h) => h.textContent), "The Lighthouse");
  assert.equal(await page.$eval("#byline", (p) => p.textContent), "by The morlix project");
  assert.match(await page.$eval("#transcript", (t) => t.textContent), /Foot of the Lighthouse/);
  assert.equal(await page.$eval("#announce", (a) => a.getAttribute("aria-live")), "polite");
  assert.deepEqual(requests, []);
  await page.close();
});

test("the lighthouse is won by its walkthrough typed into the page; history, undo and focus", async () => {
  const page = await open(lighthouse);
  for (const step of steps) check(step, await type(page, step.command));
  assert.match(await page.$eval("#transcript", (t) => t.textContent), /\*\*\* You have won \*\*\*/);
  assert.equal(await page.evaluate(() => window.getComputedStyle(document.body) && document.getElementById("command").placeholder), "The game has ended: undo or restart");

  // Up recalls the last command, Down goes back to an empty line.
  await page.keyboard.press("ArrowUp");
  assert.equal(await page.$eval("#command", (i) => i.value), steps[steps.length - 1].command);
  await page.keyboard.press("ArrowDown");
  assert.equal(await page.$eval("#command", (i) => i.value), "");

  // Undo takes the winning command back; the focus stays on the command line.
  const played = waiting(page);
  await page.click("#undo");
  assert.equal(await played, 0);
  assert.match(await page.$eval("#transcript p:last-child", (p) => p.textContent), /Undone/);
  assert.equal(await page.evaluate(() => document.activeElement.id), "command");
  // The new text, once, in the live region.
  await page.waitForFunction(() => /Undone/.test(document.getElementById("announce").textContent));

  // The transcript downloads as text.
  const downloads = join(work, "downloads");
  mkdirSync(downloads, { recursive: true });
  const file = await download(page, downloads, () => page.click("#download"));
  assert.equal(basename(file), "lighthouse-transcript.txt");
  const text = readFileSync(file, "utf8");
  assert.match(text, /^Night, and a gale/);
  assert.match(text, /> open pot\n\nYou open the lobster pot\./);

  // Restart goes back to the first room.
  await page.click("#restart");
  assert.match(await page.$eval("#transcript p:last-child", (p) => p.textContent), /Foot of the Lighthouse/);
  assert.deepEqual(requests, []);
  await page.close();
});

test("a game saved in the page is restored after a reload; a save of another build is refused", async () => {
  const half = Math.floor(steps.length / 2);
  let page = await open(lighthouse);
  for (const step of steps.slice(0, half)) check(step, await type(page, step.command));
  const room = (await type(page, "look")).split("\n")[0];
  // The Save button asks for a name, as the game's save verb does.
  await page.click("#save");
  assert.equal(await page.$eval("#prompt", (p) => p.textContent), "Save as:");
  assert.match(await type(page, "half way"), /Saved\./);
  await page.click("#save");
  assert.match(await type(page, "second"), /Saved\./);

  // A reload starts the game again; Restore lists both slots.
  await page.reload();
  await page.waitForFunction(() => document.getElementById("command") === document.activeElement);
  await page.click("#restore");
  assert.equal(await page.$eval("#prompt", (p) => p.textContent), "Restore:");
  assert.deepEqual(await page.$$eval("#slot-list button", (bs) => bs.map((b) => b.textContent)), ["half way", "second"]);
  const played = waiting(page);
  await page.click("#slot-list button");
  await played;
  // The library's restore looks around: the room of the save, not the first.
  const restored = await page.$eval("#transcript p:last-child", (p) => p.textContent);
  assert.match(restored, /^Restored\.\n/);
  assert.ok(restored.includes(room), `restored to ${room}?\n${restored}`);
  assert.equal(await page.evaluate(() => document.activeElement.id), "command");
  // Saving took the game's turns, so the ship's warnings come a turn late:
  // the rest of the walkthrough is played for its win.
  let answer = "";
  for (const step of steps.slice(half)) answer = await type(page, step.command);
  assert.match(answer, /\*\*\* You have won \*\*\*/);
  await page.close();

  // Another build of the same game (one word changed) sees the slots, marked,
  // and the interpreter refuses to restore one.
  const source = readFileSync(join(root, "examples/lighthouse.mlx"), "utf8").replace("Night, and a gale.", "Night, and a storm.");
  mkdirSync(join(work, "other"), { recursive: true });
  writeFileSync(join(work, "other/lighthouse.mlx"), source);
  publish("-o", join(work, "other/lighthouse.html"), join(work, "other/lighthouse.mlx"));
  page = await open(join(work, "other/lighthouse.html"));
  await page.click("#restore");
  assert.match(await page.$eval("#slot-list button", (b) => b.getAttribute("aria-label")), /from another build/);
  assert.match(await type(page, "half way"), /Can't restore half way: it was saved from another build of this game/);
  assert.deepEqual(requests, []);
  await page.close();
});

test("axe finds nothing on the player page, at 200 % zoom and on a phone", async () => {
  const page = await open(lighthouse);
  await type(page, "open pot");
  for (const viewport of [{ width: 1200, height: 800 }, { width: 600, height: 400, deviceScaleFactor: 2 }, { width: 360, height: 740, isMobile: true }]) {
    await page.setViewport(viewport);
    await page.addScriptTag({ path: axePath });
    const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ["violations"] }));
    assert.deepEqual(result.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(", ")}`), [], JSON.stringify(viewport));
    // Nothing wider than the window: the text follows its width.
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), JSON.stringify(viewport));
  }
  assert.deepEqual(requests, []);
  await page.close();
});

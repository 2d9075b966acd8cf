// The playground in a real browser: headless Chromium, driven by
// puppeteer-core, against the built page served on 127.0.0.1. It does what
// a visitor does: opens the page, sees the example compile, breaks it and
// sees the report at the right line, fixes it, works with an include file,
// reloads without losing anything, looks at the dump, downloads the data
// file, and it measures how soon a change to the largest game the format
// allows is compiled.
//
// MORLIX_PLAYGROUND names the built page (build/wasm/playground by default);
// MORLIX_SCREENSHOTS, if set, is a folder for three pictures of the page:
// playground.png at the end of the example game, playground-problems.png
// with a mistake in an include file, playground-library.png with the
// library's tab open beside the manor (those of docs/).
import { fillPlayerPage } from "../../player/publish.mjs";
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import puppeteer from "puppeteer-core";
import { serve } from "./server.mjs";
import { download, launch } from "../../tests/support/chromium.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const out = process.env.MORLIX_PLAYGROUND || join(root, "build/wasm/playground");
// How much longer than the module's compile alone a change to the largest
// game may take to be on the page, as the median over a batch: it takes
// about twice as long (the source to the worker, the results back, the
// page updated). Only a gross regression fails, never a busy machine.
const LARGEST_RATIO_LIMIT = 10;

let server;
let browser;
let page;
const errors = [];

before(async () => {
  server = await serve(out);
  browser = await launch(puppeteer);
  page = await browser.newPage();
  page.on("pageerror", (e) => errors.push(e.message));
  page.setDefaultTimeout(20000);
  await page.setViewport({ width: 1280, height: 800 });
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// ---- helpers ------------------------------------------------------------------

const status = () => page.$eval("#status", (e) => e.textContent);

// The result of the compilations that `action` starts, once the page has
// shown the last of them. After a navigation the count starts anew.
async function compiled(action, { navigation = false } = {}) {
  const before = navigation ? 0 : await page.evaluate(() => window.playground.compilations);
  await action();
  await page.waitForFunction(
    (n) => window.playground?.compilations > n && !window.playground.compiling && !window.playground.again,
    {}, before);
  return page.evaluate(() => {
    const r = window.playground.result;
    return {
      errors: r.errorCount,
      messages: r.diagnostics.map((d) => d.message),
      fatal: r.fatal,
      compileMs: r.compileMs,
      bytes: r.data.length,
    };
  });
}

const problems = () => page.$$eval("#problems-list li", (items) => items.map((li) => li.textContent));

// Puts the cursor at the start of a line of the open file, as a click would.
async function cursorToLine(line) {
  await page.evaluate((n) => {
    const view = window.playground.view;
    view.dispatch({ selection: { anchor: view.state.doc.line(n).from } });
    view.focus();
  }, line);
}

// The first empty line of the open file.
const emptyLine = () => page.evaluate(() => {
  const { doc } = window.playground.view.state;
  for (let n = 1; n <= doc.lines; n++) if (doc.line(n).text === "") return n;
  return doc.lines;
});

const underlined = () => page.$$eval(".cm-lintRange-error", (spans) => spans.map((s) => s.textContent));
// The project's tabs, and the library's (read-only) after them.
const tabs = () => page.$$eval("#tabs .tab:not(.add):not(.library) span:first-child", (s) => s.map((e) => e.textContent));
const libraryTabs = () => page.$$eval("#tabs .tab.library span:first-child", (s) => s.map((e) => e.textContent));
const paneTab = (name) => page.click(`#pane-tabs button[data-pane="${name}"]`);

// ---- the visit ----------------------------------------------------------------

test("the page opens on the example game, compiled and coloured", async () => {
  const result = await compiled(() => page.goto(server.url, { waitUntil: "load" }), { navigation: true });
  assert.equal(result.errors, 0);
  assert.ok(result.bytes > 0);
  assert.match(await status(), /^Compiled in [\d.]+ ms · \d+ bytes$/);
  assert.deepEqual(await tabs(), ["lighthouse.mlx"]);
  assert.deepEqual(await problems(), ["No problems."]);
  // The statement keyword of line 4 is coloured by its TextMate scope.
  const classes = await page.evaluate(() => {
    const line = [...document.querySelectorAll(".cm-line")].find((l) => l.textContent.startsWith("(adventure"));
    return [...line.querySelectorAll("span")].map((s) => [s.textContent, s.className]);
  });
  const keyword = classes.find(([text]) => text === "adventure");
  assert.ok(keyword && keyword[1].includes("tm-keyword-other-statement"), JSON.stringify(classes));
  const colour = await page.evaluate(() => {
    const span = [...document.querySelectorAll(".cm-line span")].find((s) => s.textContent === "adventure");
    return getComputedStyle(span).color;
  });
  assert.equal(colour, "rgb(0, 0, 255)");
});

test("a mistake typed in is reported and underlined at its line, and undoing it clears it", async () => {
  const line = await emptyLine();
  await cursorToLine(line);
  const broken = await compiled(() => page.keyboard.type("(frob 1)"));
  assert.ok(broken.errors >= 1);
  const listed = await problems();
  assert.ok(listed.some((p) => p.startsWith(`lighthouse.mlx:${line}:2`) && p.includes('unknown statement "frob"')), listed.join("\n"));
  assert.ok((await underlined()).includes("frob"));
  assert.match(await status(), /^1 error · compiled in/);
  // The error count shows on the file's tab.
  assert.ok(Number(await page.$eval("#tabs .tab.active .badge", (b) => b.textContent)) >= 1);
  // A click on the report selects the token in the editor.
  await page.click("#problems-list li[tabindex]");
  const selected = await page.evaluate(() => {
    const { state } = window.playground.view;
    return state.sliceDoc(state.selection.main.from, state.selection.main.to);
  });
  assert.equal(selected, "frob");
  // Undo, as the author would, until the line is as it was.
  let fixed;
  for (let i = 0; i < 10; i++) {
    const text = await page.evaluate((n) => window.playground.view.state.doc.line(n).text, line);
    if (text === "") break;
    fixed = await compiled(async () => {
      await page.keyboard.down("Control");
      await page.keyboard.press("z");
      await page.keyboard.up("Control");
    });
  }
  assert.equal(fixed.errors, 0);
  assert.deepEqual(await problems(), ["No problems."]);
  assert.deepEqual(await underlined(), []);
});

test("an include file is a tab: missing, created, reported in its own tab", async () => {
  await cursorToLine(await emptyLine());
  const missing = await compiled(() => page.keyboard.type("@rooms.mlx\n"));
  assert.equal(missing.fatal, true);
  assert.match(missing.messages[0], /^cannot find include file "rooms.mlx"/);
  assert.equal(await page.$eval("#download", (b) => b.disabled), true);
  assert.deepEqual(await underlined(), ["@rooms.mlx"]);
  const created = await compiled(() => page.click("#problems-list li button"));
  assert.equal(created.fatal, false);
  assert.deepEqual(await tabs(), ["lighthouse.mlx", "rooms.mlx"]);
  // The new file is open; a mistake in it is reported in it.
  await cursorToLine(1);
  await compiled(() => page.keyboard.type("(object cellar)\n(define (f) (setq 9 1))\n"));
  const listed = await problems();
  assert.ok(listed.some((p) => p.startsWith("rooms.mlx:2:19") && p.includes("expected a name, found 9")), listed.join("\n"));
  // Warnings are listed with their names.
  assert.ok(listed.some((p) => p.includes("warning") && p.includes("[-Wunused-function]")), listed.join("\n"));
  assert.deepEqual(await underlined(), ["9"]);
  if (process.env.MORLIX_SCREENSHOTS) {
    await page.screenshot({ path: join(process.env.MORLIX_SCREENSHOTS, "playground-problems.png") });
  }
  // The main file's tab shows no error of the include's.
  await page.click('#tabs .tab[data-file="lighthouse.mlx"]');
  assert.deepEqual(await underlined(), []);
});

test("a reload loses nothing: the address holds the project", async () => {
  // The page keeps the project a moment after a change.
  await page.waitForFunction(() => !window.playground.saving);
  const url = page.url();
  assert.match(url, /#project=/);
  const again = await compiled(() => page.reload({ waitUntil: "load" }), { navigation: true });
  assert.ok(again.errors >= 1);
  assert.deepEqual(await tabs(), ["lighthouse.mlx", "rooms.mlx"]);
  const rooms = await page.evaluate(() => window.playground.project.file("rooms.mlx").text);
  assert.equal(rooms, "(object cellar)\n(define (f) (setq 9 1))\n");
  // The same link in a fresh tab (no local storage of its own) opens it too.
  const other = await browser.createBrowserContext();
  const second = await other.newPage();
  await second.goto(url, { waitUntil: "load" });
  await second.waitForFunction(() => window.playground?.result);
  assert.deepEqual(await second.evaluate(() => window.playground.project.files.map((f) => f.name)), ["lighthouse.mlx", "rooms.mlx"]);
  await other.close();
});

test("the statistics, the dump and the download of the data file", async () => {
  // Back to the example as it ships, from the menu.
  const example = await compiled(() => page.select("#examples", "0"));
  assert.equal(example.errors, 0);
  await paneTab("statistics-pane");
  const stats = await page.$$eval("#statistics-table tr", (rows) => rows.map((r) => [r.cells[0].textContent, r.cells[1].textContent]));
  const console = await page.evaluate(() => window.playground.result.console);
  const objects = /\[ objects:\s+(\d+) \]/.exec(console)[1];
  assert.deepEqual(stats.find(([k]) => k === "objects"), ["objects", objects]);
  assert.deepEqual(stats.find(([k]) => k === "errors"), ["errors", "0"]);
  assert.equal(stats.length, 11);
  await paneTab("dump-pane");
  await page.waitForFunction(() => document.getElementById("dump-text").textContent.length > 1000);
  const dumpText = await page.$eval("#dump-text", (e) => e.textContent);
  assert.match(dumpText, /lighthouse/);
  assert.match(dumpText, /look/);

  const folder = mkdtempSync(join(tmpdir(), "morlix-download-"));
  try {
    const dat = await download(page, folder, () => page.click("#download"));
    assert.equal(basename(dat), "lighthouse.dat");
    const downloaded = readFileSync(dat);
    const shown = await page.evaluate(() => [...window.playground.result.data]);
    assert.deepEqual([...downloaded], shown);

    // Publish: the page `morlix publish` writes for the same data file and
    // title (publish.same_page holds the filling to morlix publish's).
    const published = await download(page, folder, () => page.click("#publish"));
    assert.equal(basename(published), "lighthouse.html");
    const template = readFileSync(join(out, "player.html"), "utf8");
    const expected = fillPlayerPage(template, { title: "The Lighthouse", data: new Uint8Array(downloaded) });
    assert.equal(readFileSync(published, "utf8"), expected);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
  await paneTab("problems-pane");
});

test("the largest game the format allows is compiled on every change, its speed a ratio to the module's", async () => {
  const dir = mkdtempSync(join(tmpdir(), "morlix-largest-"));
  let source;
  try {
    execFileSync("python3", [join(root, "bench/generate.py"), dir, "--series", ""]);
    source = readFileSync(join(dir, "largest.mlx"), "utf8");
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
  const opened = await compiled(() => page.evaluate((text) => window.playground.openProject({ main: "largest.mlx", files: [{ name: "largest.mlx", text }] }), source));
  assert.equal(opened.errors, 0);
  assert.ok(opened.bytes > 60000, `${opened.bytes} bytes`);
  // Each change types a character into the first line (a comment) or takes
  // it back; the time runs from the change to the compilation's results on
  // the page (data file, statistics, console), and on to the diagnostics.
  // The reference, timed in the same change, is the module's compile alone.
  const times = await page.evaluate(async (rounds) => {
    const view = window.playground.view;
    const result = [];
    for (let i = 0; i < rounds; i++) {
      const done = new Promise((resolve) => document.addEventListener("morlix-compiled", resolve, { once: true }));
      const checked = new Promise((resolve) => document.addEventListener("morlix-checked", resolve, { once: true }));
      const start = performance.now();
      view.dispatch({ changes: i % 2 ? { from: 1, to: 2 } : { from: 1, insert: " " } });
      const { detail } = await done;
      const total = performance.now() - start;
      await checked;
      const { analyseMs } = window.playground.result;
      result.push({ total, checked: performance.now() - start, compile: detail.compileMs, analyse: analyseMs });
      // The results drawn before the next change.
      await new Promise((r) => requestAnimationFrame(r));
    }
    return result;
  }, 21);
  // Every change was compiled and checked: the source on the page is the
  // one the last change left.
  assert.equal(await page.evaluate(() => window.playground.view.state.doc.toString()), source.slice(0, 1) + " " + source.slice(1));
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const m = (key) => median(times.map((t) => t[key]));
  const ratio = m("total") / m("compile");
  console.log(`largest game (${source.length} bytes): change to compiled results median ${m("total").toFixed(1)} ms, ` +
    `${ratio.toFixed(2)}× the module's compile alone (${m("compile").toFixed(1)} ms); change to diagnostics median ` +
    `${m("checked").toFixed(1)} ms (the analysis alone ${m("analyse").toFixed(1)} ms)`);
  assert.ok(ratio <= LARGEST_RATIO_LIMIT, `change to results ${ratio.toFixed(2)}× the compile alone`);
});

test("a compilation that runs too long is stopped, and the editor stays usable", async () => {
  // Names used once each and never defined: the analysis looks for what
  // each was meant to be among three thousand others, all too long for its
  // index, so compared one by one, which takes it well over a second here;
  // a small game takes milliseconds.
  const slow = "(adventure slow 1)\n" +
    Array.from({ length: 3000 }, (_, i) => `(define a-rather-long-name-${i} ${i})`).join("\n") +
    "\n(define all " + Array.from({ length: 3000 }, (_, i) => `a-rather-long-nome-${i}`).join(" ") + ")\n";
  await page.goto(server.url + "?limit=500", { waitUntil: "load" });
  // Whatever the page opened with is compiled (or stopped) first.
  await page.waitForFunction(() => window.playground && !window.playground.compiling);
  const stops = await page.evaluate(() => window.playground.stops || 0);
  await page.evaluate((text) => window.playground.openProject({ main: "slow.mlx", files: [{ name: "slow.mlx", text }] }), slow);
  await page.waitForFunction((n) => window.playground.stops > n, {}, stops);
  assert.match(await status(), /The compilation was stopped/);
  // The page answers at once, and a new worker compiles the next change.
  const again = await compiled(() => page.evaluate(() => window.playground.openProject({
    main: "small.mlx", files: [{ name: "small.mlx", text: "(adventure small 1)\n(frob)\n" }] })));
  assert.equal(again.errors, 1);
  assert.match(await status(), /^1 error/);
});

// ---- playing ----------------------------------------------------------------

// A walkthrough (the format of morlixrun --test): the opening text, then
// each command with what the game must print.
function readWalkthrough(text) {
  const steps = [{ command: null, whole: [], expect: [] }];
  for (const line of text.split("\n")) {
    const step = steps[steps.length - 1];
    if (line.startsWith("#")) continue;
    // A bare ">" is an empty command, as morlixrun --test reads it.
    if (line === ">" || line.startsWith("> ")) steps.push({ command: line.slice(2), whole: [], expect: [] });
    else if (line.startsWith("~ ")) step.expect.push(["holds", line.slice(2)]);
    else if (line.startsWith("! ")) step.expect.push(["lacks", line.slice(2)]);
    else if (/^\/.*\/$/.test(line)) step.expect.push(["matches", line.slice(1, -1)]);
    else if (line.startsWith("= ")) step.expect.push(["finished", line.slice(2)]);
    else step.whole.push(line.startsWith("\\") ? line.slice(1) : line);
  }
  return steps;
}

const normalize = (text) => text.split("\n").map((l) => l.trimEnd()).join("\n").replace(/^\n+|\n+$/g, "");

// The game's answer to what `action` does in the play pane.
async function answered(action) {
  const before = await page.evaluate(() => window.playground.play.answers);
  await action();
  await page.waitForFunction((n) => window.playground.play.answers > n && !window.playground.play.busy, {}, before);
  return page.evaluate(() => ({ text: window.playground.play.lastText, waiting: window.playground.play.waiting }));
}

async function command(line) {
  return answered(async () => {
    await page.click("#play-input");
    await page.keyboard.type(line);
    await page.keyboard.press("Enter");
  });
}

function check(step, got) {
  const where = step.command === null ? "the opening text" : `> ${step.command}`;
  const whole = normalize(step.whole.join("\n"));
  if (whole) assert.equal(normalize(got.text), whole, where);
  for (const [kind, text] of step.expect) {
    if (kind === "holds") assert.ok(got.text.includes(text), `${where}: ${JSON.stringify(got.text)} lacks ${text}`);
    if (kind === "lacks") assert.ok(!got.text.includes(text), `${where}: ${JSON.stringify(got.text)} holds ${text}`);
    if (kind === "matches") assert.match(got.text, new RegExp(text, "m"), where);
    if (kind === "finished") assert.equal(got.waiting, "finished", where);
  }
}

// Every game with a walkthrough beside it: the test's own, and the
// examples' (NAME.mlx with NAME.walk); then the library's tables, each a
// walkthrough played on one of the games of tests/library.
function games() {
  const list = [{ game: join(root, "web/test/fixtures/cellar.mlx"), ends: true }];
  const walk = (dir) => {
    for (const e of readdirSync(dir, { withFileTypes: true })) {
      const path = join(dir, e.name);
      if (e.isDirectory()) walk(path);
      // A tutorial's first steps may stop before the end.
      else if (e.name.endsWith(".walk")) list.push({ game: path.replace(/\.walk$/, ".mlx"), ends: !/\/tutorial\//.test(path) });
    }
  };
  walk(join(root, "examples"));
  const library = join(root, "tests/library");
  list.push({ game: join(library, "world.mlx"), walk: join(library, "verbs.walk") });
  // Which game each table is played on, as tests/library/CMakeLists.txt says.
  const cmake = readFileSync(join(library, "CMakeLists.txt"), "utf8");
  const gameOf = {};
  for (const m of cmake.matchAll(/foreach\(feature ([^)]*)\)\s*morlix_walkthrough\(library\.\$\{feature\} tests\/library\/([\w.-]+\.mlx)/g))
    for (const feature of m[1].trim().split(/\s+/)) gameOf[`${feature}.walk`] = m[2];
  for (const name of readdirSync(library).filter((n) => n.endsWith(".walk") && n !== "verbs.walk").sort())
    list.push({ game: join(library, gameOf[name] ?? "parlour.mlx"), walk: join(library, name) });
  return list.map((g) => ({ walk: g.game.replace(/\.mlx$/, ".walk"), ends: false, ...g }));
}

async function openGame(path) {
  const name = path.split("/").pop();
  const examples = await page.evaluate(() => window.playground.examples);
  const example = examples.find((e) => e.main === name);
  const project = example ? { main: example.main, files: example.files } : { main: name, files: [{ name, text: readFileSync(path, "utf8") }] };
  const result = await compiled(() => page.evaluate((p) => window.playground.openProject(p), project));
  assert.equal(result.errors, 0, `${name} compiles`);
}

for (const { game, walk, ends } of games()) {
  test(`${walk.slice(root.length + 1)} is played through on ${game.split("/").pop()} in the play pane`, async () => {
    await page.goto(server.url, { waitUntil: "load" });
    await page.waitForFunction(() => window.playground?.result);
    await openGame(game);
    const steps = readWalkthrough(readFileSync(walk, "utf8"));
    // Opening the pane starts the game.
    check(steps[0], await answered(() => paneTab("play-pane")));
    let last = null;
    for (const step of steps.slice(1)) check(step, (last = await command(step.command)));
    // The transcript shows the whole game, commands and answers (an answer
    // to a question after the question's own prompt).
    const transcript = await page.$eval("#play .transcript", (e) => e.textContent);
    const lastCommand = steps[steps.length - 1].command;
    assert.ok([">", "?"].some((prompt) => transcript.includes(`${prompt} ${lastCommand}\n`)), lastCommand);
    // A game is won by its walkthrough; a table of cases may stop before
    // the end, and the game then waits for more.
    if (ends) assert.equal(last.waiting, "finished");
    assert.equal(await page.$eval("#play-input", (e) => e.disabled), last.waiting === "finished");
    if (process.env.MORLIX_SCREENSHOTS && game.endsWith("examples/lighthouse.mlx")) {
      await page.screenshot({ path: join(process.env.MORLIX_SCREENSHOTS, "playground.png") });
    }
  });
}

test("a library game from the menu: the library is found, and shown read-only beside the project", async () => {
  const index = await page.evaluate(() => window.playground.examples.findIndex((e) => e.main === "manor.mlx"));
  assert.ok(index >= 0, "the manor is in the menu");
  const manor = await compiled(() => page.select("#examples", String(index)));
  assert.deepEqual([manor.errors, manor.fatal], [0, false]);
  assert.deepEqual(await tabs(), ["manor.mlx"]);
  assert.deepEqual(await libraryTabs(), ["lib/morlix.mlx"]);
  assert.deepEqual(await problems(), ["No problems."]);
  // The library's tab shows its text, and typing changes nothing.
  await page.click("#tabs .tab.library");
  const doc = () => page.evaluate(() => window.playground.view.state.doc.toString());
  assert.equal(await doc(), readFileSync(join(root, "lib/morlix.mlx"), "utf8"));
  await page.click("#editor .cm-content");
  await page.keyboard.type("oops");
  assert.equal(await doc(), readFileSync(join(root, "lib/morlix.mlx"), "utf8"));
  if (process.env.MORLIX_SCREENSHOTS) {
    await page.screenshot({ path: join(process.env.MORLIX_SCREENSHOTS, "playground-library.png") });
  }
  // A name of the game's that the library then defines again: the error is
  // the library's, listed, counted on its tab, and a click shows it there.
  await page.click("#tabs .tab:not(.library)");
  assert.match(await doc(), /Heron Manor/);
  const clash = await compiled(() => page.evaluate(() => {
    const view = window.playground.view;
    const at = view.state.doc.toString().indexOf("@lib/morlix.mlx");
    view.dispatch({ changes: { from: at, insert: "(property no-text)\n" } });
  }));
  assert.equal(clash.errors, 1);
  const [report] = (await problems()).filter((p) => /error/.test(p));
  assert.match(report, /^\/usr\/share\/morlix\/lib\/morlix\.mlx:\d+:\d+error"no-text" is already a property/);
  assert.equal(await page.$eval("#tabs .tab.library .badge", (e) => e.textContent), "1");
  await paneTab("problems-pane");
  await page.click("#problems-list li.error");
  assert.equal(await page.evaluate(() => window.playground.viewing), "/usr/share/morlix/lib/morlix.mlx");
  const selected = await page.evaluate(() => {
    const { state } = window.playground.view;
    return state.sliceDoc(state.selection.main.from, state.selection.main.to);
  });
  assert.equal(selected, "no-text");
  assert.deepEqual(await underlined(), ["no-text"]);
  await page.click("#tabs .tab:not(.library)");
  const fixed = await compiled(() => page.evaluate(() => {
    const view = window.playground.view;
    const at = view.state.doc.toString().indexOf("(property no-text)\n");
    view.dispatch({ changes: { from: at, to: at + "(property no-text)\n".length } });
  }));
  assert.equal(fixed.errors, 0);

  // A file of the project's by the library's name is used instead of it.
  page.once("dialog", (d) => d.accept("lib/morlix.mlx"));
  const own = await compiled(() => page.click("#add-file"));
  assert.ok(own.errors > 0, "an empty library of the author's own leaves the manor's names undefined");
  assert.deepEqual(await tabs(), ["manor.mlx", "lib/morlix.mlx"]);
  await paneTab("play-pane");
});

test("undo and restart, and a game caught in a loop stopped by its budget", async () => {
  await openGame(join(root, "web/test/fixtures/cellar.mlx"));
  const started = await answered(() => page.click("#play .play-bar button:nth-child(1)"));
  assert.match(started.text, /Welcome to the Cellar/);
  for (const line of ["take key", "down"]) await command(line);
  assert.equal((await command("search")).waiting, "finished");
  const undone = await answered(() => page.click("#play .play-bar button:nth-child(3)"));
  assert.equal(undone.waiting, "command");
  assert.match(undone.text, /search/i);
  const spun = await command("spin");
  assert.match(spun.text, /\[Run-time error in .*budget of instructions\]/);
  assert.equal(spun.waiting, "command");
  const notes = await page.$$eval("#play .transcript .note", (n) => n.map((e) => e.textContent));
  assert.ok(notes.some((n) => /The game was stopped/.test(n)), notes.join("\n"));
  // The editor stayed usable, and the game plays on.
  const edited = await compiled(() => page.evaluate(() => window.playground.view.dispatch({ changes: { from: 0, insert: "; edited\n" } })));
  assert.equal(edited.errors, 0);
  assert.match(await page.$eval("#play .play-note", (e) => e.textContent), /New game plays the new build/);
  // Each turn's text ends with an empty line before the next prompt.
  assert.equal((await command("look")).text, "A damp cellar. Something glints in the corner.\n\n");
  const restarted = await answered(() => page.click("#play .play-bar button:nth-child(2)"));
  assert.match(restarted.text, /Welcome to the Cellar/);
  assert.equal((await command("look")).text, "A dusty hall. A trapdoor in the floor leads down.\n\n");
});

test("the page raised no script errors", () => {
  assert.deepEqual(errors, []);
});

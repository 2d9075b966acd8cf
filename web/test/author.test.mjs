// The playground as an author meets it, in headless Chromium: every pane
// checked by axe (no critical or serious violation), on a desktop and on a
// 390×844 phone; the keyboard alone (into and out of the editor, the
// examples menu, the tabs); the phone's layout; named projects; a link
// that cannot be read; a browser whose storage is full; ten thousand
// mistakes pasted in; the source downloaded and uploaded again; the
// editor's indentation, hover, completion and definitions; the play pane's
// run-time errors, a new example's game, its bounded transcript.
//
// MORLIX_SCREENSHOTS, if set, is a folder for the pictures of docs/.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { basename, dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { unzipSync, strFromU8 } from "fflate";
import puppeteer from "puppeteer-core";
import { serve } from "./server.mjs";
import { download as downloaded, launch } from "../../tests/support/chromium.mjs";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const out = process.env.MORLIX_PLAYGROUND || join(root, "build/wasm/playground");
const shots = process.env.MORLIX_SCREENSHOTS;
const axeSource = readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"), "utf8");
const DESKTOP = { width: 1366, height: 768 };
const PHONE = { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 1 };

let server;
let browser;
const errors = [];

before(async () => {
  server = await serve(out);
  browser = await launch(puppeteer);
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// A new page in a context of its own (its own storage), opened at `url`
// and compiled.
async function visit({ viewport = DESKTOP, url = server.url, context = null } = {}) {
  const ctx = context || (await browser.createBrowserContext());
  const page = await ctx.newPage();
  page.on("pageerror", (e) => errors.push(e.message));
  page.setDefaultTimeout(20000);
  await page.setViewport(viewport);
  await page.goto(url, { waitUntil: "load" });
  await page.waitForFunction(() => window.playground?.checks > 0 && !window.playground.compiling);
  page.ctx = ctx;
  return page;
}

// Waits until the page has shown the diagnostics of what `action` did.
async function checked(page, action) {
  const n = await page.evaluate(() => window.playground.checks);
  await action();
  await page.waitForFunction((k) => window.playground.checks > k && !window.playground.compiling && !window.playground.again, {}, n);
  return page.evaluate(() => ({ errors: window.playground.result.errorCount, reports: window.playground.result.diagnostics.length }));
}

async function axe(page, what) {
  if (!(await page.evaluate(() => Boolean(window.axe)))) await page.addScriptTag({ content: axeSource });
  const violations = await page.evaluate(async () => {
    const result = await window.axe.run(document, { runOnly: ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "wcag22aa", "best-practice"] });
    return result.violations.filter((v) => v.impact === "critical" || v.impact === "serious")
      .map((v) => `${v.impact} ${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(" ")).slice(0, 3).join(", ")})`);
  });
  assert.deepEqual(violations, [], what);
}

const focused = (page) => page.evaluate(() => {
  const e = document.activeElement;
  return e ? (e.closest(".cm-editor") ? "editor" : e.id || e.getAttribute("role") || e.tagName) : null;
});

// What an element's box covers of the viewport, or null when not shown.
const box = (page, selector) => page.$eval(selector, (e) => {
  const r = e.getBoundingClientRect();
  return r.width && r.height ? { left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width } : null;
});

async function download(page, click, name) {
  const folder = mkdtempSync(join(tmpdir(), "morlix-download-"));
  const path = await downloaded(page, folder, click, page.ctx);
  assert.equal(basename(path), name);
  return { folder, path, bytes: readFileSync(path) };
}

// Waits until the page has kept its project: in the address and in local
// storage, or said why not.
const settled = (page) => page.waitForFunction(() => !window.playground.saving);

// ---- accessibility ------------------------------------------------------------

for (const [size, viewport] of [["desktop", DESKTOP], ["phone", PHONE]]) {
  test(`every pane passes axe on a ${size} (${viewport.width}×${viewport.height})`, async () => {
    const page = await visit({ viewport });
    await axe(page, "the source");
    if (size === "phone") await page.click("#view-output");
    for (const pane of ["problems-pane", "play-pane", "statistics-pane", "dump-pane", "console-pane"]) {
      await page.click(`#pane-tabs [data-pane="${pane}"]`);
      if (pane === "play-pane") await page.waitForFunction(() => window.playground.play.answers > 0 && !window.playground.play.busy);
      if (pane === "dump-pane") await page.waitForFunction(() => document.getElementById("dump-text").textContent.length > 100);
      await axe(page, pane);
    }
    // The library's read-only tab, and the projects dialog.
    if (size === "phone") await page.click("#view-source");
    await page.click("#tabs .tab.library");
    await axe(page, "the library's tab");
    await page.click("#projects");
    await axe(page, "the projects dialog");
    await page.ctx.close();
  });
}

// ---- the keyboard -------------------------------------------------------------

test("the keyboard alone: into the editor and out, the examples menu, the tabs", async () => {
  const page = await visit();
  // Tab reaches the editor, where Tab indents; the hint says how to leave,
  // on the screen.
  let at = null;
  for (let i = 0; i < 20 && at !== "editor"; i++) {
    await page.keyboard.press("Tab");
    at = await focused(page);
  }
  assert.equal(at, "editor");
  const hint = await box(page, "#editor-hint");
  assert.ok(hint && hint.bottom <= DESKTOP.height, "the hint is on the screen");
  assert.match(await page.$eval("#editor-hint", (e) => e.textContent), /Esc then Tab leaves the editor/);
  await page.keyboard.press("Tab");
  assert.equal(await focused(page), "editor", "Tab indents");
  await page.keyboard.press("Escape");
  await page.keyboard.press("Tab");
  assert.notEqual(await focused(page), "editor", "Escape then Tab leaves");

  // The examples menu: the arrows move, Enter opens the one reached.
  const examples = await page.evaluate(() => window.playground.examples.map((e) => e.main));
  await page.focus("#examples");
  await page.keyboard.press("ArrowDown");
  await page.keyboard.press("ArrowDown");
  assert.equal(await page.evaluate(() => window.playground.project.main), examples[0], "the arrows open nothing");
  await checked(page, () => page.keyboard.press("Enter"));
  assert.equal(await page.evaluate(() => window.playground.project.main), examples[1]);

  // The output tabs: the arrows, Home and End select, the focus stays.
  await page.focus("#tab-problems");
  await page.keyboard.press("ArrowRight");
  assert.equal(await focused(page), "tab-play");
  assert.equal(await page.$eval("#play-pane", (e) => e.hidden), false);
  await page.keyboard.press("End");
  assert.deepEqual([await focused(page), await page.$eval("#console-pane", (e) => e.hidden)], ["tab-console", false]);
  await page.keyboard.press("ArrowRight");
  assert.equal(await focused(page), "tab-problems", "the arrows wrap around");
  assert.equal(await page.$eval("#tab-problems", (e) => e.getAttribute("aria-selected")), "true");
  await page.ctx.close();
});

test("Enter indents as the Vim indent file does", async () => {
  const page = await visit();
  await page.evaluate(() => {
    const view = window.playground.view;
    view.dispatch({ selection: { anchor: view.state.doc.length } });
    view.focus();
  });
  for (const line of ["(object box", "(noun box crate)", "(property description", '"A box."))', "(define (f x)", "(if x", "1", "2))"]) {
    await page.keyboard.type(line);
    await page.keyboard.press("Enter");
  }
  const tail = await page.evaluate(() => window.playground.view.state.doc.toString().split("\n").slice(-9, -1));
  assert.deepEqual(tail, [
    "(object box",
    "  (noun box crate)",
    "  (property description",
    '            "A box."))',
    "(define (f x)",
    "  (if x",
    "      1",
    "      2))",
  ]);
  await page.ctx.close();
});

// ---- the phone ---------------------------------------------------------------------

test("on a phone the source and the output take turns, and nothing is off the screen", async () => {
  const page = await visit({ viewport: PHONE });
  assert.ok(await page.evaluate(() => document.documentElement.scrollWidth) <= PHONE.width, "no sideways scrolling");
  for (const control of ["#projects", "#new-project", "#examples", "#share", "#download-source", "#download", "#status", "#view-output"]) {
    const b = await box(page, control);
    assert.ok(b && b.left >= 0 && b.right <= PHONE.width, `${control} is on the screen: ${JSON.stringify(b)}`);
  }
  const editor = await box(page, "#editor");
  assert.ok(editor.width >= PHONE.width - 2, `the editor is ${editor.width} px wide`);
  assert.equal(await box(page, "#output"), null, "the output waits behind the switch");
  if (shots) await page.screenshot({ path: join(shots, "playground-phone.png") });
  await page.click("#view-output");
  await page.click("#tab-play");
  await page.waitForFunction(() => window.playground.play.answers > 0 && !window.playground.play.busy);
  assert.equal(await box(page, "#source"), null);
  const play = await box(page, "#play-input");
  assert.ok(play.width >= PHONE.width / 2, `the command line is ${play.width} px wide`);
  await page.type("#play-input", "look\n");
  await page.waitForFunction(() => window.playground.play.answers > 1 && !window.playground.play.busy);
  if (shots) await page.screenshot({ path: join(shots, "playground-phone-play.png") });
  // A report's place shows the source again.
  await page.click("#view-source");
  await page.ctx.close();
});

// ---- projects ----------------------------------------------------------------------

test("named projects: new, listed, renamed, deleted; each tab keeps its own", async () => {
  const page = await visit();
  const first = await page.evaluate(() => window.playground.project.name);
  page.once("dialog", (d) => d.accept("Cave Quest"));
  const fresh = await checked(page, () => page.click("#new-project"));
  assert.equal(fresh.errors, 0);
  assert.deepEqual(await page.evaluate(() => [window.playground.project.name, window.playground.project.main]), ["Cave Quest", "cave-quest.mlx"]);
  assert.match(await page.evaluate(() => window.playground.project.files[0].text), /^\(adventure cave-quest 1\)\n@lib\/morlix\.mlx$/m);
  assert.equal(await page.$eval("#project-name", (e) => e.textContent), "Cave Quest");
  // The download is named after the game.
  const dat = await download(page, () => page.click("#download"), "cave-quest.dat");
  rmSync(dat.folder, { recursive: true, force: true });

  await page.click("#projects");
  const listed = () => page.$$eval("#projects-list .project-open", (b) => b.map((e) => e.textContent));
  assert.deepEqual((await listed()).sort(), ["Cave Quest", first].sort());
  page.once("dialog", (d) => d.accept("Deep Cave"));
  await page.click('#projects-list button[aria-label="Rename Cave Quest"]');
  assert.ok((await listed()).includes("Deep Cave"));
  assert.equal(await page.$eval("#project-name", (e) => e.textContent), "Deep Cave");
  if (shots) await page.screenshot({ path: join(shots, "playground-projects.png") });
  // Back to the first: the list opens it, as it was.
  await checked(page, () => page.evaluate((name) => [...document.querySelectorAll("#projects-list .project-open")].find((b) => b.textContent === name).click(), first));
  assert.equal(await page.evaluate(() => window.playground.project.name), first);
  // A reload reopens this tab's project; a second tab opened meanwhile
  // on another does not take it over.
  const other = await page.ctx.newPage();
  await other.goto(server.url, { waitUntil: "load" });
  await other.waitForFunction(() => window.playground?.checks > 0);
  await settled(other);
  await page.bringToFront();
  await page.reload({ waitUntil: "load" });
  await page.waitForFunction(() => window.playground?.checks > 0);
  assert.equal(await page.evaluate(() => window.playground.project.name), first);
  await other.close();
  // Deleting one leaves the other.
  await page.click("#projects");
  page.once("dialog", (d) => d.accept());
  await page.click('#projects-list button[aria-label="Delete Deep Cave"]');
  assert.deepEqual(await listed(), [first]);
  await page.ctx.close();
});

test("the source downloads as a .zip and uploads again as a project", async () => {
  const page = await visit();
  await checked(page, () => page.evaluate(() => window.playground.openProject({
    name: "two files", main: "two.mlx",
    files: [{ name: "two.mlx", text: "(adventure two 1)\n@lib/morlix.mlx\n@rooms/hall.mlx\n" }, { name: "rooms/hall.mlx", text: "(room hall (property name \"Hall\"))\n" }],
  })));
  const zip = await download(page, () => page.click("#download-source"), "two-files.zip");
  const files = Object.fromEntries(Object.entries(unzipSync(new Uint8Array(zip.bytes))).map(([k, v]) => [k, strFromU8(v)]));
  assert.deepEqual(files, await page.evaluate(() => window.playground.project.fileMap()));
  // Uploaded again, it is a project of its own with the same files.
  await page.click("#projects");
  const input = await page.$("#upload");
  await checked(page, () => input.uploadFile(zip.path));
  assert.deepEqual(await page.evaluate(() => [window.playground.project.main, window.playground.project.fileMap()]), ["two.mlx", files]);
  assert.equal(await page.evaluate(() => window.playground.store.list().length), 3);
  // Something that is no zip is refused with a word.
  const bad = join(zip.folder, "broken.zip");
  writeFileSync(bad, "not a zip");
  await page.click("#projects");
  await input.uploadFile(bad);
  await page.waitForFunction(() => /Nothing was opened/.test(document.getElementById("alerts").textContent));
  rmSync(zip.folder, { recursive: true, force: true });
  await page.ctx.close();
});

// ---- nothing lost without a word ------------------------------------------------------

test("a link that cannot be read is said so, and stays in the address", async () => {
  const first = await visit();
  await settled(first);
  const good = first.url();
  assert.match(good, /#project=/);
  await first.ctx.close();
  for (const link of [`${server.url}#project=garbage!`, `${server.url}#project=garbage`, good.slice(0, good.length - Math.floor((good.length - server.url.length) / 2))]) {
    const page = await visit({ url: link });
    assert.match(await page.$eval("#alerts", (e) => e.textContent), /The link in the address cannot be opened: .*cut short/);
    if (shots && link.endsWith("garbage")) await page.screenshot({ path: join(shots, "playground-broken-link.png") });
    await settled(page);
    assert.equal(page.url(), link, "the address is as it came");
    await page.ctx.close();
  }
});

test("a link opened in a tab adds its project; the tab's own, of the same name, is kept", async () => {
  const other = await visit();
  await settled(other);
  const link = other.url();
  await other.ctx.close();
  const page = await visit();
  await checked(page, () => page.evaluate(() => window.playground.view.dispatch({ changes: { from: 0, insert: "; mine\n" } })));
  await settled(page);
  // Only the address's fragment changes: the open page opens the link.
  await page.goto(link, { waitUntil: "load" });
  await page.waitForFunction(() => window.playground.project.files[0].text.startsWith("; The L"));
  await settled(page);
  const kept = await page.evaluate(() => window.playground.store.list().map((e) => window.playground.store.load(e.id).files[0].text.slice(0, 7)));
  assert.deepEqual(kept.sort(), ["; The L", "; mine\n"].sort());
  await page.ctx.close();
});

test("two tabs on one project: one's change is shown in the other, and changes in both at once are both kept", async () => {
  const ctx = await browser.createBrowserContext();
  const first = await visit({ context: ctx });
  await settled(first);
  // A second tab opens the browser's last project: the same one.
  const second = await visit({ context: ctx });
  await settled(second);
  const id = await first.evaluate(() => window.playground.project.id);
  assert.equal(await second.evaluate(() => window.playground.project.id), id);
  const edit = async (page, line) => {
    await page.bringToFront();
    await checked(page, () => page.evaluate((text) => window.playground.view.dispatch({ changes: { from: 0, insert: text } }), line));
  };
  const firstLine = (page) => page.evaluate(() => [window.playground.project.name, window.playground.view.state.doc.toString().split("\n")[0]]);

  // The first tab's change, once kept, is what the second shows, and it says so.
  await edit(first, "; from the first tab\n");
  await settled(first);
  await second.bringToFront();
  await second.waitForFunction(() => window.playground.view.state.doc.toString().startsWith("; from the first tab\n"));
  assert.match(await second.$eval("#alerts", (e) => e.textContent), /changed in another tab: this tab now shows that newer version/);
  await settled(second);

  // A change in each before either is kept: the second's is held back until
  // the first has kept its own, then kept beside it, not over it.
  const name = await first.evaluate(() => window.playground.project.name);
  await second.evaluate(() => { window.playground.saveDelay = 600000; });
  await edit(second, "; from the second tab\n");
  await edit(first, "; the first again\n");
  await settled(first);
  await second.bringToFront();
  await second.evaluate(() => {
    window.playground.saveDelay = 0;
    window.playground.saveSoon();
  });
  await settled(second);
  assert.deepEqual(await firstLine(first), [name, "; the first again"]);
  assert.deepEqual(await firstLine(second), [`${name} (this tab)`, "; from the second tab"]);
  assert.match(await second.$eval("#alerts", (e) => e.textContent), /Nothing was written over/);
  const kept = await first.evaluate(() => window.playground.store.list().map((e) => [e.name, window.playground.store.load(e.id).files[0].text.split("\n")[0]]));
  assert.deepEqual(kept.sort(), [[name, "; the first again"], [`${name} (this tab)`, "; from the second tab"]].sort());
  await ctx.close();
});

test("a save the browser refuses is said so, and a reload still has the newest source", async () => {
  const page = await visit();
  // Fill the page's local storage to its quota.
  await page.evaluate(() => {
    const chunk = "x".repeat(256 * 1024);
    for (let i = 0; ; i++) {
      try {
        localStorage.setItem(`filler-${i}`, chunk);
      } catch {
        break;
      }
    }
    for (let size = 128 * 1024; size >= 1; size = Math.floor(size / 2)) {
      try {
        localStorage.setItem(`filler-small-${size}`, "x".repeat(size));
      } catch {
        // next smaller
      }
    }
  });
  await checked(page, () => page.evaluate(() => window.playground.view.dispatch({ changes: { from: 0, insert: "; the newest line\n" } })));
  // The save of that change, not an earlier one the full storage refused
  // too, is the one the alert and the address are about.
  await settled(page);
  assert.match(await page.$eval("#alerts", (e) => e.textContent), /Not saved: the browser's storage for this page is full/);
  assert.ok(await page.evaluate(() => window.playground.store.unsaved(window.playground.project.id)));
  await page.reload({ waitUntil: "load" });
  await page.waitForFunction(() => window.playground?.checks > 0);
  assert.match(await page.evaluate(() => window.playground.project.files[0].text), /^; the newest line\n/);
  await page.ctx.close();
});

// ---- thousands of errors ---------------------------------------------------------------

test("ten thousand mistakes pasted in: a few hundred listed with a count, and typing goes on", async () => {
  const page = await visit({ url: `${server.url}?limit=60000` });
  // Ten thousand statements, each with its own mistake (a limit passed
  // many times over is one report, so the mistakes are not of that kind).
  const source = "(adventure many 1)\n" + "(define x y)\n".repeat(10001);
  // The main thread's longest task, for the record.
  await page.evaluate(() => {
    window.longest = 0;
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.longest = Math.max(window.longest, e.duration);
    }).observe({ type: "longtask", buffered: false });
  });
  const pasted = await checked(page, () => page.evaluate((text) => {
    const view = window.playground.view;
    view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text }, userEvent: "input.paste" });
  }, source));
  assert.ok(pasted.reports > 10000, `${pasted.reports} reports`);
  const items = await page.$$eval("#problems-list > li", (li) => li.length);
  assert.ok(items >= 300 && items < 1000, `${items} listed`);
  assert.match(await page.$eval("#problems-summary", (e) => e.textContent), /^[\d,]+ errors in all; the first 300 reports are listed/);
  assert.match(await page.$eval("#status", (e) => e.textContent), /^[\d,]+ errors/);
  assert.equal(await page.$eval("#tabs .tab.active .badge", (e) => Number(e.textContent)), pasted.errors);
  if (shots) await page.screenshot({ path: join(shots, "playground-many-errors.png") });
  // Typing on: each keystroke is in the editor at once, and the last one's
  // diagnostics are the ones shown.
  await page.evaluate(() => {
    const view = window.playground.view;
    view.dispatch({ selection: { anchor: view.state.doc.length } });
    view.focus();
  });
  const again = await checked(page, async () => {
    for (const key of "; ok") await page.keyboard.type(key);
  });
  assert.equal(await page.evaluate(() => window.playground.view.state.doc.toString().split("\n").pop()), "; ok");
  assert.equal(again.reports, pasted.reports);
  console.log(`10,000 lines of one mistake: ${pasted.reports} reports, ${items} listed; the main thread's longest task ${(await page.evaluate(() => window.longest)).toFixed(0)} ms`);
  await page.ctx.close();
});

// ---- the editor knows the names --------------------------------------------------------

test("hover, completion and the definition, from the analysis", async () => {
  const page = await visit();
  const manor = await page.evaluate(() => window.playground.examples.findIndex((e) => e.main === "manor.mlx"));
  await checked(page, () => page.select("#examples", String(manor)));
  // Hover over a use of a name the library defines.
  const at = await page.evaluate(() => {
    const view = window.playground.view;
    const pos = view.state.doc.toString().indexOf("(room ") + 1;
    view.dispatch({ selection: { anchor: pos + 1 }, scrollIntoView: true });
    const c = view.coordsAtPos(pos + 1);
    return { x: c.left + 2, y: (c.top + c.bottom) / 2 };
  });
  await page.mouse.move(at.x, at.y);
  await page.waitForSelector(".cm-tooltip-hover .cm-symbol-info");
  assert.match(await page.$eval(".cm-tooltip-hover", (e) => e.textContent), /class room — defined at \/usr\/share\/morlix\/lib\/morlix\.mlx:\d+/);
  // F12 opens the definition, in the library's tab.
  await page.evaluate(() => window.playground.view.focus());
  await page.keyboard.press("F12");
  assert.equal(await page.evaluate(() => window.playground.viewing), "/usr/share/morlix/lib/morlix.mlx");
  assert.equal(await page.evaluate(() => {
    const { state } = window.playground.view;
    return state.sliceDoc(state.selection.main.from, state.selection.main.to);
  }), "room");
  // Completion: a statement at the top level, a name inside a form.
  await page.click('#tabs .tab[data-file="manor.mlx"]');
  const complete = async (typed) => {
    await page.evaluate(() => {
      const view = window.playground.view;
      view.dispatch({ changes: { from: view.state.doc.length, insert: "\n" }, selection: { anchor: view.state.doc.length + 1 } });
      view.focus();
    });
    await page.keyboard.type(typed);
    await page.keyboard.down("Control");
    await page.keyboard.press("Space");
    await page.keyboard.up("Control");
    await page.waitForSelector(".cm-tooltip-autocomplete");
    return page.$$eval(".cm-tooltip-autocomplete li", (li) => li.map((e) => e.querySelector(".cm-completionLabel").textContent));
  };
  const statements = await complete("(obj");
  assert.ok(statements.includes("object"), statements.join(" "));
  await page.keyboard.press("Escape");
  const names = await complete("(define (g) (move pla");
  assert.ok(names.includes("player"), names.join(" "));
  await page.ctx.close();
});

// ---- the play pane ---------------------------------------------------------------------

test("the play pane: run-time errors by name, a new example's game, a bounded transcript", async () => {
  const page = await visit({ url: `${server.url}?seed=1` });
  const cellar = readFileSync(join(root, "web/test/fixtures/cellar.mlx"), "utf8");
  const played = async (action) => {
    const n = await page.evaluate(() => window.playground.play.answers);
    await action();
    await page.waitForFunction((k) => window.playground.play.answers > k && !window.playground.play.busy, {}, n);
    return page.evaluate(() => window.playground.play.lastText);
  };
  const command = (line) => played(async () => {
    await page.click("#play-input");
    await page.keyboard.type(line);
    await page.keyboard.press("Enter");
  });
  await checked(page, () => page.evaluate((text) => window.playground.openProject({ main: "cellar.mlx", files: [{ name: "cellar.mlx", text }] }), cellar));
  await played(() => page.click("#tab-play"));
  assert.match(await command("spin"), /\[Run-time error in action spin at cellar\.mlx:\d+, code offset \d+: the turn ran past its budget of instructions\]/);

  // A new example opened while playing: its game starts, the old one's
  // transcript is gone.
  const lighthouse = await page.evaluate(() => window.playground.examples.findIndex((e) => e.main === "lighthouse.mlx"));
  const opening = await played(() => page.select("#examples", String(lighthouse)));
  assert.match(opening, /lighthouse/i);
  assert.doesNotMatch(await page.$eval("#play .transcript", (e) => e.textContent), /spin/);

  // A game that prints in a loop: the pane keeps the last of it.
  const loud = "(adventure loud 1)\n(action shout (verb shout) (code (while t (print \"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\\n\"))))\n(object hall (noun hall))\n(init (setq $actor hall))\n";
  await checked(page, () => page.evaluate((text) => window.playground.openProject({ main: "loud.mlx", files: [{ name: "loud.mlx", text }] }), loud));
  await page.waitForFunction(() => window.playground.play.answers > 0 && window.playground.play.playing && !window.playground.play.busy);
  for (let i = 0; i < 3; i++) await command("shout");
  const kept = await page.evaluate(() => ({ shown: document.querySelector("#play .transcript").textContent.length, limit: 200000, note: document.querySelector("#play .dropped").textContent }));
  assert.ok(kept.shown <= kept.limit, `${kept.shown} characters kept`);
  assert.match(kept.note, /are no longer shown: the pane keeps the last 200,000/);
  const transcript = await download(page, () => page.click("#play .play-bar button:nth-child(4)"), "loud-transcript.txt");
  const text = transcript.bytes.toString("utf8");
  assert.match(text, /^\[The first [\d,]+ characters of the game were not kept\.\]\n/);
  assert.ok(text.endsWith(await page.$eval("#play .transcript", (e) => e.textContent)));
  rmSync(transcript.folder, { recursive: true, force: true });
  await page.ctx.close();
});

test("the pages raised no script errors", () => {
  assert.deepEqual(errors, []);
});

// The playground page: the editor with a tab per file, compilation on every
// change in the worker, the problems underlined and listed, the statistics,
// the dump and the data file to download, the examples, and the project kept
// in the address and in local storage.
import { EditorState } from "@codemirror/state";
import { EditorView, keymap, lineNumbers, highlightActiveLine, highlightActiveLineGutter, drawSelection } from "@codemirror/view";
import { defaultKeymap, history, historyKeymap, indentWithTab } from "@codemirror/commands";
import { bracketMatching, indentOnInput } from "@codemirror/language";
import { searchKeymap, highlightSelectionMatches } from "@codemirror/search";
import { closeBrackets, closeBracketsKeymap } from "@codemirror/autocomplete";
import { setDiagnostics, lintGutter } from "@codemirror/lint";
import grammarJson from "../../editors/textmate/mlx.tmLanguage.json";
import { textmateLanguage } from "./textmate.js";
import { Project, badFileName, encodeHash, decodeHash, loadStored, store, MAX_HASH } from "./project.js";
import { Play } from "./play.js";

const { language, highlighting } = textmateLanguage(grammarJson);

// A compilation that runs longer than this is stopped: the worker is ended
// and a new one started, and the page says so. The address can lower it
// (?limit=MS), which the tests use.
const COMPILE_LIMIT_MS = Number(new URLSearchParams(location.search).get("limit")) || 10000;

const $ = (id) => document.getElementById(id);

// The report of an include file that is not in the project.
// The name ends where the folders searched begin.
const MISSING_INCLUDE = /^cannot find include file "(.*?)": looked in /;

const plural = (n, word) => `${n} ${word}${n === 1 ? "" : "s"}`;

// A request that a game's turn may take before its worker is ended: the
// instruction budget stops a runaway game long before; this is the backstop.
const PLAY_LIMIT_MS = 30000;

// ---- the workers --------------------------------------------------------------

// One worker and the requests waiting for its answers. A request that runs
// past its limit ends the worker; a new one is started at once.
class WorkerLink {
  constructor(limit, onStopped) {
    this.limit = limit;
    this.onStopped = onStopped;
    this.nextId = 1;
    this.waiting = new Map();
    this.start();
  }

  start() {
    this.worker = new Worker("worker.js");
    this.ready = new Promise((resolve) => {
      this.worker.addEventListener("message", (e) => e.data.type === "ready" && resolve(e.data), { once: false });
    });
    this.worker.onmessage = (e) => {
      const answer = e.data;
      if (answer.type === "ready") return;
      const entry = this.waiting.get(answer.id);
      if (!entry) return;
      this.waiting.delete(answer.id);
      clearTimeout(entry.timer);
      if (answer.type === "failed") entry.reject(new Error(answer.message));
      else entry.resolve(answer);
    };
  }

  request(message, limit = this.limit) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => this.stop(id), limit);
      this.waiting.set(id, { resolve, reject, timer });
      this.worker.postMessage({ ...message, id });
    });
  }

  // Ends a worker caught in a request that ran too long, and starts anew.
  stop(id) {
    const entry = this.waiting.get(id);
    this.worker.terminate();
    for (const [, e] of this.waiting) clearTimeout(e.timer);
    const pending = [...this.waiting.values()];
    this.waiting.clear();
    this.start();
    for (const e of pending) e.reject(Object.assign(new Error("stopped"), { stopped: e === entry }));
    this.onStopped();
  }
}

// ---- the page -----------------------------------------------------------------

class Playground {
  constructor() {
    this.project = null;
    this.states = new Map(); // file name -> EditorState
    this.diagnostics = new Map(); // file name -> CodeMirror diagnostics
    // The standard library's files, read-only, by the names reports give
    // them; `viewing` is the one in the editor, if any (else a project file).
    this.library = new Map(); // file name -> { label, state }
    this.viewing = null;
    this.result = null;
    this.compiling = false;
    this.again = false;
    this.changedAt = 0;
    this.compilations = 0;
    this.examples = [];
    const params = new URLSearchParams(location.search);
    this.compiler = new WorkerLink(COMPILE_LIMIT_MS, () => this.stopped());
    this.player = new WorkerLink(PLAY_LIMIT_MS, () => {});
    this.play = new Play($("play"), this.player, { budget: params.get("budget"), seed: params.get("seed") });
    this.view = new EditorView({ parent: $("editor") });
    this.libraryReady = this.compiler.ready.then(({ library }) => this.setLibrary(library));
    // For the tests and the curious: the last compilation and its timing.
    window.playground = this;
  }

  extensions() {
    return [
      lineNumbers(),
      highlightActiveLineGutter(),
      history(),
      drawSelection(),
      indentOnInput(),
      bracketMatching(),
      closeBrackets(),
      highlightActiveLine(),
      highlightSelectionMatches(),
      lintGutter(),
      language,
      highlighting,
      keymap.of([...closeBracketsKeymap, ...defaultKeymap, ...searchKeymap, ...historyKeymap, indentWithTab]),
      EditorView.updateListener.of((update) => {
        if (update.docChanged) this.edited(update.state);
      }),
    ];
  }

  // ---- the library ----------------------------------------------------------

  // The library the worker found compiles with (`@lib/morlix.mlx`): shown
  // read-only, each file in a tab after the project's own.
  setLibrary({ dir, files }) {
    this.library.clear();
    for (const [name, text] of Object.entries(files)) {
      const state = EditorState.create({ doc: text, extensions: [...this.extensions(), EditorState.readOnly.of(true)] });
      this.library.set(name, { label: name.slice(dir.length + 1), state });
    }
    if (this.project) this.renderTabs();
  }

  showLibrary(name) {
    this.viewing = name;
    this.view.setState(this.library.get(name).state);
    this.view.dispatch(setDiagnostics(this.view.state, this.diagnostics.get(name) || []));
    this.renderTabs();
  }

  // ---- the project ----------------------------------------------------------

  open(project) {
    this.project = project;
    this.states.clear();
    this.diagnostics.clear();
    for (const f of project.files) {
      this.states.set(f.name, EditorState.create({ doc: f.text, extensions: this.extensions() }));
    }
    this.show(project.active);
    this.saved();
    this.compile();
  }

  show(name) {
    this.viewing = null;
    this.project.active = name;
    this.view.setState(this.states.get(name));
    this.view.dispatch(setDiagnostics(this.view.state, this.diagnostics.get(name) || []));
    this.renderTabs();
    this.saveSoon();
  }

  edited(state) {
    if (this.viewing) return;
    const name = this.project.active;
    this.states.set(name, state);
    this.project.file(name).text = state.doc.toString();
    this.changedAt = performance.now();
    this.compile();
    this.saveSoon();
  }

  renderTabs() {
    const bar = $("tabs");
    bar.textContent = "";
    const makeTab = (name, label, active) => {
      const tab = document.createElement("button");
      tab.className = "tab" + (active ? " active" : "");
      tab.setAttribute("role", "tab");
      tab.setAttribute("aria-selected", String(active));
      tab.dataset.file = name;
      const text = document.createElement("span");
      text.textContent = label;
      tab.append(text);
      const count = (this.diagnostics.get(name) || []).filter((d) => d.severity === "error").length;
      if (count) {
        const badge = document.createElement("span");
        badge.className = "badge";
        badge.textContent = String(count);
        tab.append(badge);
      }
      return tab;
    };
    for (const f of this.project.files) {
      const tab = makeTab(f.name, f.name, !this.viewing && f.name === this.project.active);
      tab.title = f.name === this.project.main ? "The main source (double-click to rename)" : "An include file (double-click to rename)";
      if (f.name !== this.project.main) {
        const close = document.createElement("span");
        close.className = "close";
        close.textContent = "×";
        close.title = `Remove ${f.name}`;
        close.onclick = (e) => {
          e.stopPropagation();
          this.removeFile(f.name);
        };
        tab.append(close);
      }
      tab.onclick = () => this.show(f.name);
      tab.ondblclick = () => this.renameFile(f.name);
      bar.append(tab);
    }
    const add = document.createElement("button");
    add.className = "tab add";
    add.textContent = "+";
    add.title = "Add an include file";
    add.onclick = () => this.addFile();
    bar.append(add);
    for (const [name, { label }] of this.library) {
      const tab = makeTab(name, label, this.viewing === name);
      tab.classList.add("library");
      const mark = document.createElement("span");
      mark.className = "read-only";
      mark.textContent = "read-only";
      tab.append(mark);
      tab.title = `The standard library, read-only: a game includes it with @${label}; a file of the project with that name is used instead`;
      tab.onclick = () => this.showLibrary(name);
      bar.append(tab);
    }
  }

  addFile(name = null) {
    const suggestion = name || this.missingInclude() || "rooms.mlx";
    name = name || prompt("Name of the new file, as the source includes it (@name):", suggestion);
    if (name === null) return;
    const bad = badFileName(name, this.project);
    if (bad) return alert(bad);
    this.project.files.push({ name, text: "" });
    this.states.set(name, EditorState.create({ doc: "", extensions: this.extensions() }));
    this.show(name);
    this.compile();
  }

  removeFile(name) {
    if (!confirm(`Remove ${name} from the project?`)) return;
    this.project.files = this.project.files.filter((f) => f.name !== name);
    this.states.delete(name);
    this.diagnostics.delete(name);
    this.show(this.project.active === name ? this.project.main : this.project.active);
    this.compile();
  }

  renameFile(name) {
    const isMain = name === this.project.main;
    const next = prompt(isMain ? "New name of the main source (it must end in .mlx):" : "New name of the file:", name);
    if (next === null || next === name) return;
    const bad = badFileName(next, this.project, name) || (isMain && !next.endsWith(".mlx") ? "The main source's name ends in .mlx." : null);
    if (bad) return alert(bad);
    this.project.file(name).name = next;
    this.states.set(next, this.states.get(name));
    this.states.delete(name);
    if (isMain) this.project.main = next;
    this.show(next);
    this.compile();
  }

  // An include file the last compilation could not find, if any.
  missingInclude() {
    for (const d of (this.result && this.result.diagnostics) || []) {
      const m = MISSING_INCLUDE.exec(d.message);
      if (m) return m[1];
    }
    return null;
  }

  // ---- compiling ------------------------------------------------------------

  // Compiles after a change, in two steps: morlixc's compilation gives the
  // data file, the statistics and the console at once; the analysis of
  // `morlix build` then gives the diagnostics, unless the source has
  // changed again meanwhile, when the newer source is compiled first.
  async compile() {
    if (this.compiling) {
      this.again = true;
      return;
    }
    this.compiling = true;
    this.again = false;
    const requested = performance.now();
    try {
      await this.compiler.ready;
      const result = await this.compiler.request({ type: "compile", files: this.project.fileMap(), main: this.project.main });
      result.received = performance.now();
      result.requested = requested;
      this.showCompiled(result);
      if (!this.again) {
        const checked = await this.compiler.request({ type: "analyse" });
        Object.assign(result, checked, { checkedAt: performance.now() });
        this.showChecked(result);
      }
    } catch (error) {
      if (!error.stopped) this.setStatus(`The compilation failed: ${error.message}`, "error");
    } finally {
      this.compiling = false;
    }
    if (this.again) this.compile();
  }

  stopped() {
    this.stops = (this.stops || 0) + 1;
    this.setStatus(`The compilation was stopped: it took longer than ${COMPILE_LIMIT_MS / 1000} s. The editor is yours; the next change compiles again.`, "error");
  }

  // The first step's results: the data file, the statistics, the console.
  showCompiled(result) {
    this.result = { ...result, diagnostics: this.result?.diagnostics ?? [], errorCount: this.result?.errorCount ?? 0, warningCount: this.result?.warningCount ?? 0 };
    this.renderStatistics(result);
    $("console-text").textContent = result.console;
    this.dumpStale = true;
    if (!$("dump-pane").hidden) this.refreshDump();
    $("download").disabled = result.data.length === 0;
    const ms = result.compileMs.toFixed(1);
    if (result.status !== 0) this.setStatus(`Stopped after ${ms} ms · checking…`, "error");
    else this.setStatus(`Compiled in ${ms} ms · ${result.data.length} bytes · checking…`, "");
    result.shownAt = performance.now();
    this.compilations++;
    document.dispatchEvent(new CustomEvent("morlix-compiled", { detail: result }));
  }

  // The second step's: the diagnostics, underlined, listed and counted, and
  // the data file and statistics as `morlix build` makes them.
  showChecked(result) {
    this.result = result;
    this.renderStatistics(result);
    this.dumpStale = true;
    if (!$("dump-pane").hidden) this.refreshDump();
    $("download").disabled = result.data.length === 0;
    this.diagnostics.clear();
    const listed = result.diagnostics;
    for (const d of listed) {
      if (d.from === undefined) continue;
      const list = this.diagnostics.get(d.file) || [];
      const notes = d.notes.map((n) => `\n${n.file && n.line ? `${n.file}:${n.line}: ` : ""}note: ${n.message}`).join("");
      list.push({
        from: d.from,
        to: d.to,
        severity: d.severity === "note" ? "info" : d.severity,
        message: d.message + (d.warning ? ` [-W${d.warning}]` : "") + notes,
        source: "morlix build",
      });
      this.diagnostics.set(d.file, list);
    }
    this.view.dispatch(setDiagnostics(this.view.state, this.diagnostics.get(this.viewing || this.project.active) || []));
    this.renderTabs();
    this.renderProblems(listed);
    const ms = result.compileMs.toFixed(1);
    const warnings = result.warningCount ? ` · ${plural(result.warningCount, "warning")}` : "";
    const first = listed.find((d) => d.severity === "error");
    if (result.fatal) this.setStatus(`Stopped: ${first ? first.message : "the compilation ended early"}`, "error");
    else if (result.errorCount) this.setStatus(`${plural(result.errorCount, "error")}${warnings} · compiled in ${ms} ms`, "error");
    else this.setStatus(`Compiled in ${ms} ms · ${result.data.length} bytes${warnings}`, "ok");
    this.checks = (this.checks || 0) + 1;
    this.play.compiled(result);
    document.dispatchEvent(new CustomEvent("morlix-checked", { detail: result }));
  }

  setStatus(text, kind) {
    const status = $("status");
    status.textContent = text;
    status.className = kind;
  }

  // The reports as `morlix build` gives them: place, severity, message, the
  // warning's name, and the notes under them; a click goes to the place.
  renderProblems(list) {
    const box = $("problems-list");
    box.textContent = "";
    $("problems-count").textContent = list.filter((d) => d.severity === "error").length || "";
    if (!list.length) {
      const li = document.createElement("li");
      li.className = "none";
      li.textContent = "No problems.";
      box.append(li);
      return;
    }
    const item = (d, kind) => {
      const li = document.createElement("li");
      li.className = kind;
      const where = document.createElement("span");
      where.className = "where";
      where.textContent = d.file && d.line ? `${d.file}:${d.line}:${d.column}` : d.file || "";
      const label = document.createElement("span");
      label.className = "severity";
      label.textContent = kind === "note" ? "note" : d.severity;
      const message = document.createElement("span");
      message.className = "message";
      message.textContent = d.message + (d.warning ? ` [-W${d.warning}]` : "");
      li.append(where, label, message);
      if (d.from !== undefined) {
        li.tabIndex = 0;
        li.onclick = () => this.reveal(d);
        li.onkeydown = (e) => e.key === "Enter" && this.reveal(d);
      }
      return li;
    };
    for (const d of list) {
      const li = item(d, d.severity);
      const missing = MISSING_INCLUDE.exec(d.message);
      if (missing) {
        const create = document.createElement("button");
        create.textContent = "Create this file";
        create.onclick = (e) => {
          e.stopPropagation();
          this.addFile(missing[1]);
        };
        li.append(create);
      }
      box.append(li);
      for (const n of d.notes) box.append(item(n, "note"));
    }
  }

  reveal(d) {
    if (this.library.has(d.file)) {
      if (this.viewing !== d.file) this.showLibrary(d.file);
    } else if (this.viewing || this.project.active !== d.file) this.show(d.file);
    this.view.dispatch({ selection: { anchor: d.from, head: d.to }, scrollIntoView: true });
    this.view.focus();
  }

  renderStatistics(result) {
    const table = $("statistics-table");
    table.textContent = "";
    const stats = result.statistics;
    if (!stats) {
      const row = table.insertRow();
      row.insertCell().textContent = "No statistics: the compilation stopped before the end.";
      return;
    }
    // What each figure counts, and the format's limit where there is one.
    const about = {
      words: ["word numbers", 500],
      "word types": ["bytes of the word type table", null],
      objects: ["objects", 500],
      actions: ["action numbers (actions, functions, methods)", 200],
      variables: ["variables", null],
      data: ["bytes of data space", 16384],
      code: ["bytes of code space", 16384],
      dictionary: ["bytes of dictionary entries", null],
      text: ["bytes of the text area", 65535 * 4],
      "save area": ["bytes a saved game holds", null],
      errors: ["errors", null],
    };
    for (const [key, value] of Object.entries(stats)) {
      const row = table.insertRow();
      row.insertCell().textContent = key;
      const cell = row.insertCell();
      cell.textContent = String(value);
      cell.className = "number";
      const [what, limit] = about[key] || ["", null];
      const note = row.insertCell();
      note.textContent = what + (limit ? ` (of ${limit}, ${Math.round((100 * value) / limit)}%)` : "");
      if (limit) {
        const bar = document.createElement("div");
        bar.className = "meter";
        bar.style.width = `${Math.min(100, (100 * value) / limit)}%`;
        note.append(bar);
      }
    }
  }

  async refreshDump() {
    if (!this.dumpStale || !this.result) return;
    this.dumpStale = false;
    const box = $("dump-text");
    if (!this.result.data.length) {
      box.textContent = "No data file: the compilation stopped before writing it.";
      return;
    }
    try {
      const { text } = await this.compiler.request({ type: "dump", json: false });
      box.textContent = text;
    } catch (error) {
      box.textContent = `No dump: ${error.message}`;
    }
  }

  download() {
    if (!this.result || !this.result.data.length) return;
    const blob = new Blob([this.result.data], { type: "application/octet-stream" });
    const a = document.createElement("a");
    a.href = URL.createObjectURL(blob);
    a.download = this.project.main.replace(/\.mlx$/, "") + ".dat";
    a.click();
    setTimeout(() => URL.revokeObjectURL(a.href), 1000);
  }

  // ---- keeping the project --------------------------------------------------

  saveSoon() {
    clearTimeout(this.saveTimer);
    this.saveTimer = setTimeout(() => this.saved(), 300);
  }

  async saved() {
    store(this.project);
    const hash = await encodeHash(this.project);
    const url = new URL(location.href);
    url.hash = hash.length <= MAX_HASH ? hash : "";
    window.history.replaceState(null, "", url);
    this.shareUrl = hash.length <= MAX_HASH ? url.href : null;
  }

  async share() {
    clearTimeout(this.saveTimer);
    await this.saved();
    if (!this.shareUrl) {
      this.setStatus("This project is too large for a link; download its files instead.", "error");
      return;
    }
    try {
      await navigator.clipboard.writeText(this.shareUrl);
      this.setStatus("The link to this project is in the clipboard.", "ok");
    } catch {
      prompt("The link to this project:", this.shareUrl);
    }
  }

  // ---- examples -------------------------------------------------------------

  async loadExamples() {
    const response = await fetch("examples.json");
    this.examples = await response.json();
    const menu = $("examples");
    for (const [i, e] of this.examples.entries()) {
      const option = document.createElement("option");
      option.value = String(i);
      option.textContent = e.title;
      (e.group === "tutorial" ? $("examples-tutorial") : $("examples-games")).append(option);
    }
    if (!$("examples-tutorial").children.length) $("examples-tutorial").remove();
    menu.onchange = () => {
      const e = this.examples[Number(menu.value)];
      menu.value = "";
      if (!e) return;
      if (!confirm(`Open the example "${e.title}"? The project now in the editor is replaced.`)) return;
      this.openExample(e);
    };
  }

  openExample(e) {
    this.open(new Project(e.files.map((f) => ({ ...f })), e.main, e.main));
  }

  // Opens a project given as { main, files: [{ name, text }] }.
  openProject(value) {
    const project = Project.fromJSON(value);
    if (project) this.open(project);
    return Boolean(project);
  }
}

async function start() {
  const page = new Playground();
  $("download").onclick = () => page.download();
  $("share").onclick = () => page.share();
  for (const button of document.querySelectorAll("#pane-tabs button")) {
    button.onclick = () => {
      for (const b of document.querySelectorAll("#pane-tabs button")) b.setAttribute("aria-selected", String(b === button));
      for (const pane of document.querySelectorAll(".pane")) pane.hidden = pane.id !== button.dataset.pane;
      if (button.dataset.pane === "dump-pane") page.refreshDump();
      if (button.dataset.pane === "play-pane") page.play.focus();
    };
  }
  await page.loadExamples();
  const project = (await decodeHash(location.hash)) || loadStored();
  if (project) page.open(project);
  else page.openExample(page.examples[0]);
}

start();

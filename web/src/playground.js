// The playground page: the editor with a tab per file, compilation on every
// change in the worker, the problems underlined and listed, the statistics,
// the dump and the data file to download, and the open project kept in the
// address and among the author's projects in local storage.
import { setDiagnostics } from "@codemirror/lint";
import { editorKit } from "./editor.js";
import { EditorView } from "@codemirror/view";
import { Project, ProjectStore, badFileName, encodeHash, slug, MAX_HASH } from "./projects.js";
import { Play } from "./play.js";
import { WorkerLink } from "./workers.js";
import { renderProblems, renderStatistics, plural, MISSING_INCLUDE } from "./problems.js";
import { renderFileTabs } from "./tabs.js";
import { offerDownload, zipProject } from "./files.js";
import { fillPlayerPage, gameTitle } from "../../player/publish.mjs";

const params = new URLSearchParams(location.search);
// A compilation that runs longer than this is stopped: the worker is ended
// and a new one started, and the page says so. The address can lower it
// (?limit=MS), which the tests use.
const COMPILE_LIMIT_MS = Number(params.get("limit")) || 10000;
// A request that a game's turn may take before its worker is ended: the
// instruction budget stops a runaway game long before; this is the backstop.
const PLAY_LIMIT_MS = 30000;
// How many reports of one file the editor underlines.
export const UNDERLINED = 1000;

const $ = (id) => document.getElementById(id);

export class Playground {
  constructor() {
    this.project = null;
    this.store = new ProjectStore();
    this.states = new Map(); // file name -> EditorState
    this.diagnostics = new Map(); // file name -> CodeMirror diagnostics
    this.errorCounts = new Map(); // file name -> errors in it
    this.definitions = []; // the names the last analysis defined
    // The standard library's files, read-only, by the names reports give
    // them; `viewing` is the one in the editor, if any (else a project file).
    this.library = new Map(); // file name -> { label, state }
    this.viewing = null;
    this.result = null;
    this.compiling = false;
    this.again = false;
    this.compilations = 0;
    this.checks = 0;
    this.examples = [];
    // A link that could not be read stays in the address until the author
    // changes something, so that it can still be copied.
    this.keepAddress = false;
    // Saves in flight: a timer set, or saved() between its start and its
    // end. `saving` is true while either is (the tests wait on it).
    this.saveTimer = null;
    this.saveDelay = 300; // ms after the last change
    this.saveTurn = 0;
    this.savesRunning = 0;
    this.kit = editorKit({
      names: () => this.definitions,
      goTo: (d) => this.reveal(d),
      edited: (state) => this.edited(state),
    });
    this.compiler = new WorkerLink(COMPILE_LIMIT_MS, () => this.stopped());
    this.player = new WorkerLink(PLAY_LIMIT_MS, () => {});
    this.play = new Play($("play"), this.player, { budget: params.get("budget"), seed: params.get("seed") });
    this.play.visible = () => !$("play-pane").hidden;
    // The symbol file is made for the files last compiled; one for other
    // bytes than the game's is ignored by the interpreter.
    this.play.symbolsOf = () => this.compiler.request({ type: "symbols" }).then((answer) => answer.symbols);
    this.play.name = () => slug(this.project?.name || "game");
    this.view = new EditorView({ parent: $("editor") });
    this.libraryReady = this.compiler.ready.then(({ library }) => this.setLibrary(library));
    // For the tests and the curious: the last compilation and its timing.
    window.playground = this;
  }

  // ---- messages the author must see -----------------------------------------

  // Shows (or with no text, takes away) the message of a kind ("save",
  // "link", "upload"), in the alert region under the header.
  tell(kind, text) {
    const box = $("alerts");
    box.querySelector(`[data-kind="${kind}"]`)?.remove();
    if (!text) return;
    const item = document.createElement("p");
    item.dataset.kind = kind;
    item.textContent = text;
    const close = document.createElement("button");
    close.type = "button";
    close.textContent = "Dismiss";
    close.onclick = () => item.remove();
    item.append(" ", close);
    box.append(item);
  }

  setStatus(text, kind) {
    const status = $("status");
    status.textContent = text;
    status.className = kind;
  }

  // Tells a screen reader the outcome of a compilation when it changes (not
  // the time it took, which changes on every keystroke).
  announce(text) {
    if (text !== this.announced) $("announce").textContent = this.announced = text;
  }

  // ---- the library ----------------------------------------------------------

  // The library the worker found compiles with (`@lib/morlix.mlx`): shown
  // read-only, each file in a tab after the project's own.
  setLibrary({ dir, files }) {
    this.library.clear();
    for (const [name, text] of Object.entries(files)) {
      const label = name.slice(dir.length + 1);
      this.library.set(name, { label, state: this.kit.library(label, text) });
    }
    if (this.project) this.renderTabs();
  }

  showLibrary(name) {
    this.viewing = name;
    this.view.setState(this.library.get(name).state);
    this.underline();
    this.renderTabs();
  }

  // ---- the project ----------------------------------------------------------

  open(project) {
    // The project open until now keeps its last change.
    if (this.saveTimer !== null) {
      clearTimeout(this.saveTimer);
      this.saveTimer = null;
      this.saved();
    }
    const another = !this.project || this.project.id !== project.id || !project.id;
    this.project = project;
    this.states.clear();
    this.diagnostics.clear();
    this.errorCounts.clear();
    this.definitions = [];
    for (const f of project.files) this.states.set(f.name, this.kit.file(f.name, f.text));
    if (another) this.play.reset();
    $("project-name").textContent = project.name;
    document.title = `${project.name} · morlix playground`;
    this.show(project.active);
    this.saved();
    this.compile();
  }

  show(name) {
    this.viewing = null;
    this.project.active = name;
    this.view.setState(this.states.get(name));
    this.underline();
    this.renderTabs();
    this.saveSoon();
  }

  edited(state) {
    if (this.viewing) return;
    const name = this.project.active;
    this.states.set(name, state);
    this.project.file(name).text = state.doc.toString();
    this.keepAddress = false;
    this.compile();
    this.saveSoon();
  }

  renderTabs() {
    renderFileTabs($("tabs"), this);
  }

  addFile(name = null) {
    const suggestion = name || this.missingInclude() || "rooms.mlx";
    name = name || prompt("Name of the new file, as the source includes it (@name):", suggestion);
    if (name === null) return;
    const bad = badFileName(name, this.project);
    if (bad) return alert(bad);
    this.project.files.push({ name, text: "" });
    this.states.set(name, this.kit.file(name, ""));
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
    const text = this.project.file(name).text;
    this.project.file(name).name = next;
    this.states.set(next, this.kit.file(next, text));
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
  // `morlix build` then gives the diagnostics and the names, unless the
  // source has changed again meanwhile: then the newer source is compiled
  // first, and an analysis that finished meanwhile is dropped unseen.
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
        if (!this.again) {
          Object.assign(result, checked, { checkedAt: performance.now() });
          this.showChecked(result);
        }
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
    this.announce("The compilation was stopped: it took too long.");
  }

  // The first step's results: the data file, the statistics, the console.
  showCompiled(result) {
    this.result = { ...result, diagnostics: this.result?.diagnostics ?? [], errorCount: this.result?.errorCount ?? 0, warningCount: this.result?.warningCount ?? 0 };
    renderStatistics($("statistics-table"), result.statistics);
    $("console-text").textContent = result.console;
    this.dumpStale = true;
    if (!$("dump-pane").hidden) this.refreshDump();
    $("download").disabled = result.data.length === 0;
    $("publish").disabled = true; // until the check finds no error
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
    this.definitions = result.definitions || [];
    renderStatistics($("statistics-table"), result.statistics);
    this.dumpStale = true;
    if (!$("dump-pane").hidden) this.refreshDump();
    $("download").disabled = result.data.length === 0;
    $("publish").disabled = result.data.length === 0 || result.errorCount > 0;
    this.diagnostics.clear();
    this.errorCounts.clear();
    for (const d of result.diagnostics) {
      if (d.severity === "error" && d.file) this.errorCounts.set(d.file, (this.errorCounts.get(d.file) || 0) + 1);
      if (d.from === undefined) continue;
      const list = this.diagnostics.get(d.file) || [];
      list.push(d);
      this.diagnostics.set(d.file, list);
    }
    this.underline();
    this.renderTabs();
    renderProblems($("problems-list"), $("problems-summary"), result, { reveal: (d) => this.reveal(d), create: (name) => this.addFile(name) });
    $("problems-count").textContent = result.errorCount || "";
    const ms = result.compileMs.toFixed(1);
    const warnings = result.warningCount ? ` · ${plural(result.warningCount, "warning")}` : "";
    const first = result.diagnostics.find((d) => d.severity === "error");
    if (result.fatal) {
      this.setStatus(`Stopped: ${first ? first.message : "the compilation ended early"}`, "error");
      this.announce(`The compilation stopped: ${first ? first.message : "it ended early"}`);
    } else if (result.errorCount) {
      this.setStatus(`${plural(result.errorCount, "error")}${warnings} · compiled in ${ms} ms`, "error");
      this.announce(`${plural(result.errorCount, "error")}${warnings.replace(" ·", ",")}`);
    } else {
      this.setStatus(`Compiled in ${ms} ms · ${result.data.length} bytes${warnings}`, "ok");
      this.announce(`Compiled without errors${warnings.replace(" ·", ",")}`);
    }
    this.checks++;
    this.play.compiled(result);
    document.dispatchEvent(new CustomEvent("morlix-checked", { detail: result }));
  }

  // The open file's reports in the editor, as CodeMirror's diagnostics: the
  // first UNDERLINED of them (ten thousand took the editor 80 ms and more
  // after every change; nobody reads past the first few hundred).
  underline() {
    const name = this.viewing || this.project.active;
    const list = (this.diagnostics.get(name) || []).slice(0, UNDERLINED).map((d) => ({
      from: d.from,
      to: d.to,
      severity: d.severity === "note" ? "info" : d.severity,
      message: d.message + (d.warning ? ` [-W${d.warning}]` : "") +
        d.notes.map((n) => `\n${n.file && n.line ? `${n.file}:${n.line}: ` : ""}note: ${n.message}`).join(""),
      source: "morlix build",
    }));
    this.view.dispatch(setDiagnostics(this.view.state, list));
  }

  // Goes to a report's or a definition's place, in whichever file holds it.
  reveal(d) {
    if (this.library.has(d.file)) {
      if (this.viewing !== d.file) this.showLibrary(d.file);
    } else if (!this.project.file(d.file)) return;
    else if (this.viewing || this.project.active !== d.file) this.show(d.file);
    this.view.dispatch({ selection: { anchor: d.from, head: d.to }, scrollIntoView: true });
    this.view.focus();
    document.dispatchEvent(new CustomEvent("morlix-revealed", { detail: d }));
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

  // ---- downloads --------------------------------------------------------------

  download() {
    if (!this.result || !this.result.data.length) return;
    // Named after the game, as `morlix build` names it after the main source.
    offerDownload(`${this.project.main.split("/").pop().replace(/\.mlx$/, "")}.dat`, this.result.data);
  }

  // The game as one web page, the same file `morlix publish` writes for it:
  // the player page filled in as it fills it (player/publish.mjs), titled
  // by the project's morlix.json, else the main file's first comment line.
  async publish() {
    const result = this.result;
    if (!result || !result.data.length || result.errorCount > 0) return;
    const files = Object.fromEntries(this.project.files.map((f) => [f.name, f.text]));
    let project = {};
    try {
      project = JSON.parse(files["morlix.json"] ?? "{}") ?? {};
    } catch {
      // not a project file: the title comes from the source
    }
    const text = (v) => (typeof v === "string" ? v : "");
    const title = gameTitle({ projectTitle: text(project.title), source: files[this.project.main] ?? "", data: result.data });
    try {
      const template = await (await fetch("player.html")).text();
      const page = fillPlayerPage(template, { title, author: text(project.author), data: result.data });
      if (!page) throw new Error("the player page is damaged");
      offerDownload(`${this.project.main.split("/").pop().replace(/\.mlx$/, "")}.html`, page, "text/html;charset=utf-8");
    } catch (error) {
      this.setStatus(`Not published: ${error.message}`, "error");
    }
  }

  downloadSource() {
    offerDownload(`${slug(this.project.name)}.zip`, zipProject(this.project), "application/zip");
  }

  // ---- keeping the project --------------------------------------------------

  saveSoon() {
    clearTimeout(this.saveTimer);
    this.saveTimer = setTimeout(() => {
      this.saveTimer = null;
      this.saved();
    }, this.saveDelay);
  }

  // Whether a save is still to come or under way.
  get saving() {
    return this.saveTimer !== null || this.savesRunning > 0;
  }

  // Puts the project into the address, then keeps it in local storage, and
  // says so when the browser refuses (the address then holds the newest).
  // Of saves that overlap (the address is compressed in the background),
  // only the last begun writes: an earlier one would put older text there.
  async saved() {
    const project = this.project;
    const turn = ++this.saveTurn;
    this.savesRunning++;
    try {
      const hash = await encodeHash(project);
      this.keep(project, turn === this.saveTurn && project === this.project ? hash : null);
    } finally {
      this.savesRunning--;
    }
  }

  // Keeps the project in local storage, and `hash` (unless null: a newer
  // save has it, or another project is open now) in the address.
  keep(project, hash) {
    if (hash === null) {
      const kept = this.keepBesideOtherTabs(project, { open: false });
      if (!kept.ok) this.tell("save", `Not saved: ${kept.reason}. The project ${project.name} is safe only while this tab stays open: download its source, or delete projects you no longer need.`);
      return;
    }
    this.showInAddress(hash);
    const kept = this.keepBesideOtherTabs(this.project);
    this.saveFailed = !kept.ok;
    if (!kept.ok) {
      this.tell("save", `Not saved: ${kept.reason}. This project is safe only while this tab stays open${this.shareUrl && !this.keepAddress ? " (and in the address)" : ""}: download its source, or delete projects you no longer need.`);
    } else {
      this.tell("save", null);
    }
  }

  // Keeps a project in local storage; when another tab kept other sources
  // of it meanwhile (ProjectStore.save), those stay as they are and this
  // tab's go beside them, as a project of their own, and the author is told.
  keepBesideOtherTabs(project, options) {
    const kept = this.store.save(project, options);
    if (kept.newer && project === this.project) this.takeNewer(kept.newer);
    if (!kept.conflict) return kept;
    const was = project.name;
    project.id = null;
    project.revision = 0;
    project.name = this.store.freeName(`${was} (this tab)`);
    if (project === this.project) {
      $("project-name").textContent = project.name;
      document.title = `${project.name} · morlix playground`;
    }
    this.tell("tabs", `${was} was changed in another tab while it had changes here too. Nothing was written over: that tab's version is ${was}, and this tab's is kept beside it as ${project.name}.`);
    return this.store.save(project, options);
  }

  // Another tab kept something in local storage (the storage event, which
  // only other tabs hear). When it is the project open here and this tab
  // has no change of its own still to keep, the newer copy is shown; a
  // change of this tab's still to keep finds the conflict when it is kept
  // (keepBesideOtherTabs), and nothing is lost.
  otherTabKept(event) {
    const project = this.project;
    if (!project?.id || event.key !== this.store.key(project.id)) return;
    if (event.newValue === null) {
      this.tell("tabs", `${project.name} was deleted in another tab. This tab still has it: a change here keeps it again.`);
      return;
    }
    if (project.changedSinceKept()) return;
    const newer = this.store.load(project.id);
    if (!newer) return;
    project.name = newer.name;
    $("project-name").textContent = project.name;
    document.title = `${project.name} · morlix playground`;
    if (newer.sameSources(project)) {
      project.revision = newer.revision;
      return;
    }
    this.takeNewer(newer);
  }

  // Shows another tab's newer copy of the open project in its place, the
  // same file in the editor, without keeping it again (it is kept already).
  takeNewer(newer) {
    this.tell("tabs", `${newer.name} was changed in another tab: this tab now shows that newer version.`);
    newer.active = newer.file(this.project.active) ? this.project.active : newer.main;
    this.project = newer;
    this.states.clear();
    this.diagnostics.clear();
    this.errorCounts.clear();
    for (const f of newer.files) this.states.set(f.name, this.kit.file(f.name, f.text));
    if (!this.viewing) this.view.setState(this.states.get(newer.active));
    this.underline();
    this.renderTabs();
    this.compile();
    // The address follows, so that a reload opens this copy.
    this.savesRunning++;
    encodeHash(newer)
      .then((hash) => {
        if (this.project === newer) this.showInAddress(hash);
      })
      .finally(() => this.savesRunning--);
  }

  showInAddress(hash) {
    this.shareUrl = null;
    if (hash.length <= MAX_HASH) {
      const url = new URL(location.href);
      url.hash = hash;
      this.shareUrl = url.href;
    }
    if (!this.keepAddress) {
      const url = new URL(location.href);
      url.hash = this.shareUrl ? hash : "";
      window.history.replaceState(null, "", url);
    }
  }

  async share() {
    clearTimeout(this.saveTimer);
    this.saveTimer = null;
    this.keepAddress = false;
    await this.saved();
    if (!this.shareUrl) {
      this.setStatus("This project is too large for a link; download its source instead.", "error");
      return;
    }
    try {
      await navigator.clipboard.writeText(this.shareUrl);
      this.setStatus("The link to this project is in the clipboard.", "ok");
    } catch {
      prompt("The link to this project:", this.shareUrl);
    }
  }

  // Opens a project given as { main, files: [{ name, text }], name? }, as a
  // new project among the author's.
  openProject(value) {
    const project = Project.fromJSON(value);
    if (project) {
      project.id = null;
      project.name = this.store.freeName(project.name);
      this.open(project);
    }
    return Boolean(project);
  }
}

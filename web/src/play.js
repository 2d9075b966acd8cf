// The play pane: the compiled game, run by the interpreter in a worker of
// its own. The player types commands under the transcript; New game starts
// the latest build, Restart and Undo are the interpreter's. A game caught in
// a loop is stopped by its instruction budget with a message, and the turn
// ends; the editor never waits for it. The transcript keeps the last
// KEPT_CHARACTERS of the game (a game printing in a loop would otherwise
// slow every later turn), and can be downloaded.
import { offerDownload } from "./files.js";

// Instructions one line of input may run (the interpreter's default): well
// past what a turn of a real game needs, and a fraction of a second here.
export const INSTRUCTION_BUDGET = 50_000_000;

// How much of the transcript the pane keeps: the oldest text goes first.
export const KEPT_CHARACTERS = 200_000;

const PROMPTS = {
  command: ">",
  "yes-or-no": "yes or no?",
  "save-name": "save as:",
  "restore-name": "restore:",
  finished: "",
};

function element(tag, attributes = {}, text = "") {
  const e = document.createElement(tag);
  Object.assign(e, attributes);
  if (text) e.textContent = text;
  return e;
}

export class Play {
  // `link` runs requests in the playing worker; `params` may hold budget and
  // seed for the session.
  constructor(root, link, params = {}) {
    this.link = link;
    this.budget = Number(params.budget) || INSTRUCTION_BUDGET;
    this.seed = params.seed !== undefined && params.seed !== null ? Number(params.seed) : null;
    this.build = null; // the latest compilation that can be played
    this.playing = null; // the compilation the running game came from
    this.waiting = null;
    this.busy = false;
    this.history = [];
    this.historyAt = 0;
    // What the game printed last, and how many answers it has given.
    this.lastText = "";
    this.answers = 0;
    this.kept = 0; // characters in the transcript
    this.dropped = 0; // characters dropped from its start
    // Whether the next build to arrive is a new project's, to start at once.
    this.startNext = false;
    this.visible = () => true;
    // The symbol file of a build (text; empty when there is none), which
    // names a run-time error's routine and line.
    this.symbolsOf = async () => "";
    this.name = () => "game";

    this.newGame = element("button", { type: "button", title: "Start the latest build of the game" }, "New game");
    this.restartButton = element("button", { type: "button", title: "Back to the start of this game" }, "Restart");
    this.undoButton = element("button", { type: "button", title: "Take back the last command" }, "Undo");
    this.saveButton = element("button", { type: "button", title: "Download the transcript as a text file" }, "Save transcript");
    this.note = element("span", { className: "play-note" });
    // Announced as it arrives, once: each answer is appended, never redrawn.
    this.transcript = element("div", { className: "transcript", role: "log", tabIndex: 0 });
    this.transcript.setAttribute("aria-label", "Transcript of the game");
    this.transcript.setAttribute("aria-live", "polite");
    this.droppedNote = element("p", { className: "note dropped", hidden: true });
    this.prompt = element("span", { className: "prompt" }, ">");
    this.prompt.setAttribute("aria-hidden", "true");
    this.input = element("input", { id: "play-input", autocomplete: "off", spellcheck: false, placeholder: "Type a command" });
    this.input.setAttribute("aria-label", "Command to the game");
    this.form = element("form");
    this.form.append(this.prompt, this.input);
    const bar = element("div", { className: "play-bar" });
    bar.append(this.newGame, this.restartButton, this.undoButton, this.saveButton, this.note);
    root.textContent = "";
    root.append(bar, this.droppedNote, this.transcript, this.form);
    this.saveButton.onclick = () => this.saveTranscript();

    this.newGame.onclick = () => this.start();
    this.restartButton.onclick = () => this.step({ type: "play-restart" }, "restart");
    this.undoButton.onclick = () => this.step({ type: "play-undo" }, "undo");
    this.form.onsubmit = (e) => {
      e.preventDefault();
      this.submit();
    };
    this.input.onkeydown = (e) => this.recall(e);
    this.update();
  }

  // A compilation has finished: its game is the one New game starts.
  compiled(result) {
    const errors = result.errorCount > 0;
    this.build = result.data.length && !errors ? result : null;
    this.buildProblem = result.fatal ? "The compilation stopped: the game cannot be played." : errors ? "Fix the errors to play the game." : null;
    if (this.startNext && this.build && this.visible()) {
      this.startNext = false;
      this.start({ focus: false });
    }
    this.update();
  }

  // Another project was opened: its game, not the last one's, is played,
  // as soon as it is compiled (when the pane is open; else when it opens).
  reset() {
    this.playing = null;
    this.waiting = null;
    this.build = null;
    this.buildProblem = null;
    this.clear();
    this.startNext = true;
    this.update();
  }

  clear() {
    this.transcript.textContent = "";
    this.kept = 0;
    this.dropped = 0;
    this.droppedNote.hidden = true;
  }

  // The transcript as kept, as a text file named after the game.
  saveTranscript() {
    const head = this.dropped ? `[The first ${this.dropped.toLocaleString("en")} characters of the game were not kept.]\n` : "";
    offerDownload(`${this.name()}-transcript.txt`, head + this.transcript.textContent, "text/plain;charset=utf-8");
  }

  // The pane was opened: a game not yet started starts, and the command
  // line takes the focus unless the author is moving between the tabs.
  opened({ focus = true } = {}) {
    if (!this.playing && this.build && !this.busy) {
      this.startNext = false;
      this.start({ focus });
    } else if (focus) this.input.focus();
  }

  update() {
    const running = Boolean(this.playing) && this.waiting !== null;
    this.newGame.disabled = this.busy || !this.build;
    this.restartButton.disabled = this.busy || !running;
    this.undoButton.disabled = this.busy || !running;
    this.saveButton.disabled = this.kept === 0;
    this.input.disabled = this.busy || !running || this.waiting === "finished";
    this.prompt.textContent = PROMPTS[this.waiting] ?? ">";
    this.input.placeholder = this.waiting === "finished" ? "The game has ended: Undo, Restart or New game" : "Type a command";
    if (!this.build && this.buildProblem) this.note.textContent = this.buildProblem;
    else if (this.playing && this.build && this.build !== this.playing) this.note.textContent = "The source has changed: New game plays the new build.";
    else if (!this.playing && this.startNext) this.note.textContent = "A new project is open: its game starts once it compiles.";
    else this.note.textContent = "";
  }

  show(text, kind = null) {
    if (!kind) this.lastText = text;
    if (!text) return;
    // One answer longer than the pane keeps is kept from its end.
    if (text.length > KEPT_CHARACTERS) {
      this.dropped += text.length - KEPT_CHARACTERS;
      text = text.slice(-KEPT_CHARACTERS);
    }
    for (const part of text.split(/(\[Run-time error[^\]]*\]\n?)/)) {
      if (!part) continue;
      const span = element("span", {}, part);
      if (/^\[Run-time error/.test(part)) span.className = "stop";
      else if (kind) span.className = kind;
      this.transcript.append(span);
      this.kept += part.length;
    }
    while (this.kept > KEPT_CHARACTERS && this.transcript.firstChild) {
      const first = this.transcript.firstChild;
      this.kept -= first.textContent.length;
      this.dropped += first.textContent.length;
      first.remove();
    }
    if (this.dropped) {
      this.droppedNote.hidden = false;
      this.droppedNote.textContent = `The first ${this.dropped.toLocaleString("en")} characters of this game are no longer shown: the pane keeps the last ${KEPT_CHARACTERS.toLocaleString("en")}.`;
    }
    this.transcript.scrollTop = this.transcript.scrollHeight;
  }

  async start({ focus = true } = {}) {
    if (!this.build || this.busy) return;
    const build = this.build;
    this.clear();
    const seed = this.seed ?? Math.floor(Math.random() * 2 ** 31);
    this.busy = true;
    const symbols = await this.symbolsOf(build).catch(() => "");
    this.busy = false;
    const answer = await this.request({ type: "play-start", data: build.data.slice(), budget: this.budget, seed, symbols });
    if (!answer) return;
    if (answer.refused) {
      this.show("The interpreter refuses this data file:\n" + answer.text, "stop");
      this.playing = null;
      this.waiting = null;
    } else {
      this.playing = build;
      this.waiting = answer.waiting;
      this.show(answer.text);
    }
    this.update();
    if (focus) this.input.focus();
    this.dispatch();
  }

  async submit() {
    if (this.busy || this.input.disabled) return;
    const line = this.input.value;
    this.input.value = "";
    if (line.trim()) this.history.push(line);
    this.historyAt = this.history.length;
    this.show(`${this.prompt.textContent} ${line}\n`, "command");
    await this.step({ type: "play-feed", line }, "feed");
  }

  async step(message, what) {
    if (this.busy) return;
    const answer = await this.request(message);
    if (!answer) return;
    if (what === "undo" && !answer.undone && !answer.text) this.show("There is nothing to undo.\n", "note");
    if (what === "restart") this.clear();
    this.waiting = answer.waiting;
    this.show(answer.text);
    if (answer.failed && /budget of instructions/.test(answer.text)) {
      this.show(`The game was stopped: one turn ran more than ${this.budget.toLocaleString("en")} instructions, as a game caught in a loop does. The turn has ended; play on, or Undo.\n`, "note");
    }
    this.update();
    this.input.focus();
    this.dispatch();
  }

  async request(message) {
    this.busy = true;
    this.update();
    try {
      return await this.link.request(message);
    } catch (error) {
      this.show(error.stopped ? "The game was stopped: it ran too long. Start a new game.\n" : `The interpreter failed: ${error.message}\n`, "stop");
      this.playing = null;
      this.waiting = null;
      return null;
    } finally {
      this.busy = false;
      this.update();
    }
  }

  recall(e) {
    if (e.key !== "ArrowUp" && e.key !== "ArrowDown") return;
    e.preventDefault();
    this.historyAt = Math.max(0, Math.min(this.history.length, this.historyAt + (e.key === "ArrowUp" ? -1 : 1)));
    this.input.value = this.history[this.historyAt] ?? "";
  }

  // Tells the tests (and anyone listening) that the game has answered.
  dispatch() {
    this.answers++;
    document.dispatchEvent(new CustomEvent("morlix-played", { detail: { waiting: this.waiting } }));
  }
}

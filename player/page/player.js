// The player page of a published game: the game's data file and the
// interpreter's module are in the page itself (the two script blocks above),
// so it plays opened from disk, with nothing fetched. The command line keeps
// the focus; each turn's new text goes once to a polite live region. Saved
// games stay in the browser's storage under the game's name, each slot
// recording the build it was saved from (docs/publish.md).
(() => {
  "use strict";
  const $ = (id) => document.getElementById(id);
  const game = JSON.parse($("morlix-game").textContent);
  const decode = (base64) => Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
  const encode = (bytes) => {
    let s = "";
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(s);
  };

  const transcript = $("transcript");
  const input = $("command");
  const prompt = $("prompt");
  const announce = $("announce");
  const slots = $("slots");
  const buttons = ["undo", "restart", "save", "restore", "download"].map($);
  const PROMPTS = ["&gt;", "Yes or no?", "Save as:", "Restore:", "&gt;"];
  const LABELS = ["Command", "Yes or no", "Name of the saved game", "Name of the saved game to restore", "Command"];
  const history = [];
  let historyAt = 0;
  let lines = []; // the transcript as text, for its download

  $("title").textContent = game.title;
  if (game.author) {
    $("byline").textContent = `by ${game.author}`;
    $("byline").hidden = false;
  }

  // ---- saved games -----------------------------------------------------------
  // One entry per game in localStorage, "morlix:NAME", holding its slots:
  // { slots: { SLOT: { build, saved, bytes } } }. A browser that keeps
  // nothing (storage turned off) gets the slots in memory, for this visit.
  let memory = null;
  let key = "";
  function readSlots() {
    try {
      if (memory) return memory;
      const found = JSON.parse(localStorage.getItem(key) || "null");
      return found && typeof found.slots === "object" ? found : { slots: {} };
    } catch {
      return (memory = memory || { slots: {} });
    }
  }
  function writeSlots(all) {
    try {
      if (!memory) {
        localStorage.setItem(key, JSON.stringify(all));
        return "";
      }
    } catch (error) {
      memory = all;
      return "the browser keeps saved games for this visit only";
    }
    memory = all;
    return "";
  }

  let wasm = null;
  const text = (ptr) => wasm.UTF8ToString(ptr);
  function withString(s, use) {
    const size = wasm.lengthBytesUTF8(s) + 1;
    const ptr = wasm._malloc(size);
    wasm.stringToUTF8(s, ptr, size);
    try {
      return use(ptr);
    } finally {
      wasm._free(ptr);
    }
  }
  const reason = (why) => withString(why, (p) => wasm._mlx_put_reason(p));

  const storage = {
    saveWrite(name, bytes) {
      const all = readSlots();
      all.slots[name] = { build: wasm ? text(wasm._mlx_build()) : "", saved: new Date().toISOString(), bytes: encode(bytes) };
      const trouble = writeSlots(all);
      if (trouble) note(`(Saved, but ${trouble}.)`);
      return 0;
    },
    saveRead(name) {
      const slot = readSlots().slots[name];
      if (!slot) {
        reason("there is no saved game of that name in this browser");
        return -1;
      }
      const bytes = decode(slot.bytes);
      // Taking the buffer may grow the module's memory: its view after that.
      const at = wasm._mlx_put_saved(bytes.length);
      wasm.HEAPU8.set(bytes, at);
      return bytes.length;
    },
  };

  // ---- the transcript ----------------------------------------------------------
  function paragraph(s, kind) {
    const p = document.createElement("p");
    p.textContent = s;
    if (kind) p.className = kind;
    transcript.append(p);
    p.scrollIntoView({ block: "end" });
  }
  function note(s) {
    paragraph(s, "note");
    lines.push(s);
    say(s);
  }
  // Once in the live region: cleared first, so the same text twice is read twice.
  function say(s) {
    announce.textContent = "";
    if (s.trim()) setTimeout(() => (announce.textContent = s), 50);
  }
  function take() {
    const size = wasm._mlx_play_output();
    const s = new TextDecoder().decode(wasm.HEAPU8.subarray(wasm._mlx_play_text(), wasm._mlx_play_text() + size));
    wasm._mlx_play_taken();
    return s;
  }
  function show() {
    const s = take().replace(/\n+$/, "");
    if (s) {
      paragraph(s);
      lines.push(s);
    }
    say(s);
    update();
  }

  // ---- what the game waits for -------------------------------------------------
  function waiting() {
    return wasm ? wasm._mlx_play_waiting() : -1;
  }
  function update() {
    const w = waiting();
    prompt.innerHTML = PROMPTS[Math.max(0, w)];
    input.setAttribute("aria-label", LABELS[Math.max(0, w)]);
    input.placeholder = w === 4 ? "The game has ended: undo or restart" : "";
    for (const b of buttons) b.disabled = w < 0;
    showSlots(w);
    document.dispatchEvent(new CustomEvent("morlix-played", { detail: { waiting: w } }));
  }
  // While the game asks for a saved game's name: the slots of this browser.
  function showSlots(w) {
    const list = $("slot-list");
    list.textContent = "";
    const names = Object.entries(readSlots().slots).sort(([a], [b]) => a.localeCompare(b));
    if ((w !== 2 && w !== 3) || (w === 3 && names.length === 0)) {
      slots.hidden = true;
      return;
    }
    const build = text(wasm._mlx_build());
    $("slots-label").textContent = w === 2
      ? "Type a name for this save, or choose a slot to save over:"
      : "Choose a saved game, or type its name:";
    for (const [name, slot] of names) {
      const li = document.createElement("li");
      const b = document.createElement("button");
      b.type = "button";
      const when = new Date(slot.saved).toLocaleString();
      b.textContent = name;
      b.setAttribute("aria-label", `${name}, saved ${when}${slot.build === build ? "" : ", from another build"}`);
      b.title = `saved ${when}${slot.build === build ? "" : " from another build of the game"}`;
      b.onclick = () => submit(name);
      li.append(b);
      list.append(li);
    }
    slots.hidden = names.length === 0;
  }

  function submit(line) {
    if (waiting() < 0) return;
    const shown = prompt.textContent;
    paragraph(`${shown} ${line}`, "echo");
    lines.push(`${shown} ${line}`);
    if (waiting() === 0 && line.trim()) {
      if (history[history.length - 1] !== line) history.push(line);
    }
    historyAt = history.length;
    withString(line, (p) => wasm._mlx_play_feed(p));
    show();
    input.focus();
  }

  $("command-form").addEventListener("submit", (e) => {
    e.preventDefault();
    const line = input.value;
    input.value = "";
    submit(line);
  });
  input.addEventListener("keydown", (e) => {
    if (e.key !== "ArrowUp" && e.key !== "ArrowDown") return;
    if (history.length === 0) return;
    e.preventDefault();
    historyAt = Math.max(0, Math.min(history.length, historyAt + (e.key === "ArrowUp" ? -1 : 1)));
    input.value = history[historyAt] ?? "";
  });
  const refocus = () => input.focus();
  $("undo").onclick = () => {
    if (!wasm._mlx_play_undo()) note("There is nothing to undo.");
    else show();
    refocus();
  };
  $("restart").onclick = () => {
    paragraph("Restarted.", "note");
    lines.push("[Restarted]");
    wasm._mlx_play_restart();
    show();
    refocus();
  };
  $("save").onclick = () => {
    if (waiting() === 0) submit("save");
    refocus();
  };
  $("restore").onclick = () => {
    if (waiting() === 0) submit("restore");
    refocus();
  };
  $("download").onclick = () => {
    const blob = new Blob([lines.join("\n\n") + "\n"], { type: "text/plain" });
    const a = document.createElement("a");
    a.href = URL.createObjectURL(blob);
    a.download = `${game.name || "game"}-transcript.txt`;
    document.body.append(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 1000);
    refocus();
  };

  // ---- start -------------------------------------------------------------------
  for (const b of buttons) b.disabled = true;
  createMorlixPlayer({ wasmBinary: decode($("morlix-module").textContent.trim()), ...storage }).then((module) => {
    wasm = module;
    const data = decode(game.data);
    const ptr = wasm._malloc(data.length);
    wasm.HEAPU8.set(data, ptr);
    const refused = wasm._mlx_play_start(ptr, data.length, Math.floor(Math.random() * 2 ** 31));
    wasm._free(ptr);
    if (refused) {
      note(`This game cannot be played: ${take()}`);
      wasm = null;
      return;
    }
    key = `morlix:${text(wasm._mlx_name())}`;
    game.name = text(wasm._mlx_name());
    show();
    input.focus();
  });
})();

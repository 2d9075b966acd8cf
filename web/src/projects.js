// The author's projects: each is a main source and its include files, by
// the names the compiler opens them by, under a name the author chooses.
// They are kept in the browser's local storage, each under a key of its own
// with an index beside them, so that opening an example or a link, or a
// second tab, adds a project instead of replacing one. The open project is
// also in the page's address (a compressed copy in the fragment, which is
// the link to share).

// Past this many characters the address holds no copy: browsers and chat
// programs cut long links. Local storage still keeps the project.
export const MAX_HASH = 32000;

const INDEX_KEY = "morlix-projects";
const PROJECT_KEY = "morlix-project:";
const LAST_KEY = "morlix-last-project";
// The one project earlier versions of the page kept: taken into the list.
const LEGACY_KEY = "morlix-playground";
// Which project this tab has open, so that a reload reopens it whatever
// another tab opened meanwhile.
const TAB_KEY = "morlix-tab-project";
// Set in the tab while its project's last save was refused: the address is
// then newer than local storage, and a reload takes the project from it.
const UNSAVED_KEY = "morlix-tab-unsaved";

export class Project {
  constructor(files, main, active, name = null, id = null) {
    // [{ name, text }], the main file first.
    this.files = files;
    this.main = main;
    this.active = active && files.some((f) => f.name === active) ? active : main;
    this.name = name || main.replace(/\.mlx$/, "");
    this.id = id;
    // How many times local storage has kept other sources under this id,
    // as this copy last read or kept it (another tab's save counts too),
    // and those sources (null: none read or kept yet).
    this.revision = 0;
    this.kept = null;
  }

  static fromJSON(value) {
    if (!value || !Array.isArray(value.files) || typeof value.main !== "string") return null;
    const files = value.files.filter((f) => f && typeof f.name === "string" && typeof f.text === "string");
    if (!files.some((f) => f.name === value.main)) return null;
    const name = typeof value.name === "string" && value.name.trim() ? value.name.trim() : null;
    const id = typeof value.id === "string" ? value.id : null;
    const project = new Project(files.map((f) => ({ name: f.name, text: f.text })), value.main, value.active, name, id);
    if (Number.isSafeInteger(value.revision) && value.revision > 0) project.revision = value.revision;
    return project;
  }

  // What a link carries: everything but the local id.
  toJSON() {
    return { name: this.name, main: this.main, active: this.active, files: this.files };
  }

  file(name) {
    return this.files.find((f) => f.name === name);
  }

  // The files as the compiler's file system sees them.
  fileMap() {
    return Object.fromEntries(this.files.map((f) => [f.name, f.text]));
  }

  // The same sources under the same names (the open tab aside).
  sameSources(other) {
    return other && other.main === this.main && JSON.stringify(other.files) === JSON.stringify(this.files);
  }

  sources() {
    return JSON.stringify([this.main, this.files]);
  }

  // Whether this copy has changes that local storage does not hold yet.
  changedSinceKept() {
    return this.sources() !== this.kept;
  }
}

// A name for files made from the project's name: "The Lighthouse" ->
// "the-lighthouse".
export function slug(name) {
  const s = String(name).toLowerCase().replace(/[^a-z0-9]+/g, "-").replace(/^-+|-+$/g, "");
  return s || "game";
}

// A new game: the adventure statement named after it and the library.
export function newGame(name) {
  const base = slug(name);
  const main = `${base}.mlx`;
  const text = `; ${name}\n(adventure ${base} 1)\n@lib/morlix.mlx\n\n`;
  return new Project([{ name: main, text }], main, main, name);
}

// Why a name cannot be a file of the project, or null when it can. The
// compiler opens an include by its name exactly as written after "@".
export function badFileName(name, project, except = null) {
  if (!name) return "A file needs a name.";
  if (/[\n\r\0]/.test(name)) return "A file name is one line.";
  if (project.files.some((f) => f.name === name && f.name !== except)) return `There is already a file ${name}.`;
  return null;
}

// Why the browser refused to keep something, in the author's words.
function whyNotStored(error) {
  if (error && (error.name === "QuotaExceededError" || error.code === 22)) return "the browser's storage for this page is full";
  return "the browser does not let this page keep data";
}

// The projects in a Storage (local storage in the page). Every write says
// whether it was kept: { ok: true } or { ok: false, reason }.
export class ProjectStore {
  constructor(storage = globalThis.localStorage, session = globalThis.sessionStorage) {
    this.storage = storage;
    this.session = session;
    this.migrate();
  }

  read(key) {
    try {
      return JSON.parse(this.storage.getItem(key));
    } catch {
      return null;
    }
  }

  write(key, value) {
    try {
      this.storage.setItem(key, JSON.stringify(value));
      return { ok: true };
    } catch (error) {
      return { ok: false, reason: whyNotStored(error) };
    }
  }

  // [{ id, name, saved }], the most recently saved first.
  list() {
    const index = this.read(INDEX_KEY);
    return Array.isArray(index) ? index.filter((e) => e && typeof e.id === "string").sort((a, b) => b.saved - a.saved) : [];
  }

  // The key local storage keeps a project's sources under (a storage event
  // names it when another tab keeps them).
  key(id) {
    return PROJECT_KEY + id;
  }

  load(id) {
    const project = Project.fromJSON(this.read(PROJECT_KEY + id));
    if (project) {
      project.id = id;
      project.kept = project.sources();
    }
    return project;
  }

  // Keeps a project (giving it an id if it has none): its text first, then
  // the index, so that a full storage never leaves an entry without text.
  // `open: false` keeps one that the tab no longer has open (its last change,
  // kept after another was opened): it does not become the tab's project.
  //
  // Another tab may have the same project open. When local storage holds
  // other sources under its id than the revision this copy started from,
  // that tab kept them meanwhile, and nothing is written over them: with
  // changes of this copy's own the answer is { ok: false, conflict: true }
  // (the page keeps this copy as a project of its own), without any it is
  // { ok: true, newer } (the copy to show instead). The revision counts
  // only changed sources, so a tab that opens or renames the project
  // forces no conflict.
  save(project, { open = true } = {}) {
    if (!project.id) project.id = Date.now().toString(36) + Math.random().toString(36).slice(2, 8);
    const stored = this.load(project.id);
    const unchanged = stored?.sameSources(project);
    if (stored && stored.revision !== project.revision && !unchanged) {
      if (!project.changedSinceKept()) return { ok: true, newer: stored };
      return { ok: false, conflict: true, reason: "another tab kept other sources of this project meanwhile" };
    }
    const revision = unchanged ? stored.revision : project.revision + 1;
    let kept = this.write(PROJECT_KEY + project.id, { ...project.toJSON(), id: project.id, revision });
    if (kept.ok) {
      project.revision = revision;
      project.kept = project.sources();
    }
    if (kept.ok) {
      const index = this.list().filter((e) => e.id !== project.id);
      index.push({ id: project.id, name: project.name, saved: Date.now() });
      kept = this.write(INDEX_KEY, index);
    }
    if (!open) return kept;
    try {
      if (kept.ok) this.session?.removeItem(UNSAVED_KEY);
      else this.session?.setItem(UNSAVED_KEY, project.id);
    } catch {
      // no session storage either
    }
    this.setLast(project.id);
    return kept;
  }

  // Whether the tab's project was last refused by local storage.
  unsaved(id) {
    try {
      return this.session?.getItem(UNSAVED_KEY) === id;
    } catch {
      return false;
    }
  }

  remove(id) {
    try {
      this.storage.removeItem(PROJECT_KEY + id);
    } catch {
      // nothing kept to remove
    }
    return this.write(INDEX_KEY, this.list().filter((e) => e.id !== id));
  }

  // The same sources kept already under some id, if any.
  find(project) {
    for (const { id } of this.list()) {
      const kept = this.load(id);
      if (kept && kept.sameSources(project)) return kept;
    }
    return null;
  }

  // A name no project has yet: "cellar", "cellar 2", ...
  freeName(name) {
    const taken = new Set(this.list().map((e) => e.name));
    if (!taken.has(name)) return name;
    for (let n = 2; ; n++) if (!taken.has(`${name} ${n}`)) return `${name} ${n}`;
  }

  setLast(id) {
    try {
      this.storage.setItem(LAST_KEY, id);
      this.session?.setItem(TAB_KEY, id);
    } catch {
      // a full storage: the tab still knows its project
    }
  }

  // The project this tab had open (a reload), else the one opened last.
  last() {
    let id = null;
    try {
      id = this.session?.getItem(TAB_KEY) || this.storage.getItem(LAST_KEY);
    } catch {
      return null;
    }
    return id ? this.load(id) : null;
  }

  tabProject() {
    try {
      return this.session?.getItem(TAB_KEY) || null;
    } catch {
      return null;
    }
  }

  migrate() {
    const legacy = Project.fromJSON(this.read(LEGACY_KEY));
    if (!legacy) return;
    if (this.save(legacy).ok) this.storage.removeItem(LEGACY_KEY);
  }
}

function toBase64Url(bytes) {
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

function fromBase64Url(text) {
  const binary = atob(text.replace(/-/g, "+").replace(/_/g, "/"));
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

async function pipe(bytes, stream) {
  const out = new Blob([bytes]).stream().pipeThrough(stream);
  return new Uint8Array(await new Response(out).arrayBuffer());
}

// The fragment for a project: "#project=" and the deflated JSON.
export async function encodeHash(project) {
  const json = new TextEncoder().encode(JSON.stringify(project.toJSON()));
  return "#project=" + toBase64Url(await pipe(json, new CompressionStream("deflate-raw")));
}

// What a fragment holds: null when it is not a project link at all, else
// { project } or, for a link that cannot be read, { error } saying why.
export async function decodeHash(hash) {
  if (!/^#project=/.test(hash || "")) return null;
  const text = hash.slice("#project=".length);
  const cut = "it may have been cut short or changed on the way";
  if (!/^[A-Za-z0-9_-]+$/.test(text)) return { error: `the text after #project= holds characters a link of this page never has; ${cut}` };
  let json;
  try {
    json = await pipe(fromBase64Url(text), new DecompressionStream("deflate-raw"));
  } catch {
    return { error: `its ${text.length} characters after #project= do not unpack; ${cut}` };
  }
  let project = null;
  try {
    project = Project.fromJSON(JSON.parse(new TextDecoder("utf-8", { fatal: true }).decode(json)));
  } catch {
    // below
  }
  return project ? { project } : { error: `it unpacks, but not to a project of this page; ${cut}` };
}

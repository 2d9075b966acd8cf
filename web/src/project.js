// A playground project: the main source and its include files, by the names
// the compiler opens them by, and where it is kept so that a reload loses
// nothing: the page's address (a compressed copy in the fragment, which is
// also the link to share) and the browser's local storage.

export const STORAGE_KEY = "morlix-playground";
// Past this many characters the address holds no copy: browsers and chat
// programs cut long links. Local storage still keeps the project.
export const MAX_HASH = 32000;

export class Project {
  constructor(files, main, active) {
    // [{ name, text }], the main file first.
    this.files = files;
    this.main = main;
    this.active = active && files.some((f) => f.name === active) ? active : main;
  }

  static fromJSON(value) {
    if (!value || !Array.isArray(value.files) || typeof value.main !== "string") return null;
    const files = value.files.filter((f) => f && typeof f.name === "string" && typeof f.text === "string");
    if (!files.some((f) => f.name === value.main)) return null;
    return new Project(files.map((f) => ({ name: f.name, text: f.text })), value.main, value.active);
  }

  toJSON() {
    return { main: this.main, active: this.active, files: this.files };
  }

  file(name) {
    return this.files.find((f) => f.name === name);
  }

  // The files as the compiler's file system sees them.
  fileMap() {
    return Object.fromEntries(this.files.map((f) => [f.name, f.text]));
  }
}

// Why a name cannot be a file of the project, or null when it can. The
// compiler opens an include by its name exactly as written after "@".
export function badFileName(name, project, except = null) {
  if (!name) return "A file needs a name.";
  if (/[\n\r\0]/.test(name)) return "A file name is one line.";
  if (project.files.some((f) => f.name === name && f.name !== except)) return `There is already a file ${name}.`;
  return null;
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

// The project of a fragment made by encodeHash, or null.
export async function decodeHash(hash) {
  const m = /^#project=([A-Za-z0-9_-]+)$/.exec(hash || "");
  if (!m) return null;
  try {
    const json = await pipe(fromBase64Url(m[1]), new DecompressionStream("deflate-raw"));
    return Project.fromJSON(JSON.parse(new TextDecoder().decode(json)));
  } catch {
    return null;
  }
}

export function loadStored(storage = globalThis.localStorage) {
  try {
    return Project.fromJSON(JSON.parse(storage.getItem(STORAGE_KEY)));
  } catch {
    return null;
  }
}

export function store(project, storage = globalThis.localStorage) {
  try {
    storage.setItem(STORAGE_KEY, JSON.stringify(project.toJSON()));
    return true;
  } catch {
    // Full or disabled storage: the address still holds small projects.
    return false;
  }
}

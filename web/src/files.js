// A project's sources out of the page and back: a .zip of its files under
// the names the compiler opens them by (fflate makes and reads it), or
// plain .mlx files; and any download the page offers.
import { strFromU8, strToU8, unzipSync, zipSync } from "fflate";
import { Project } from "./projects.js";

// Offers bytes (or text) as a file to download.
export function offerDownload(name, bytes, type = "application/octet-stream") {
  const a = document.createElement("a");
  a.href = URL.createObjectURL(new Blob([bytes], { type }));
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 1000);
}

export function zipProject(project) {
  return zipSync(Object.fromEntries(project.files.map((f) => [f.name, strToU8(f.text)])), { level: 6 });
}

const isGame = (text) => /^\s*\(adventure\b/im.test(text);

// A project of uploaded files ([{ name, bytes }]: .zip files are opened,
// .mlx files taken as they are), named `name`. The main source is the game
// source (an adventure statement) no other file includes; a zip made by a
// folder's compression keeps its top folder, which the names lose. Throws
// an Error saying what is wrong.
export function projectFromUploads(uploads, name) {
  const files = [];
  for (const { name: fileName, bytes } of uploads) {
    if (/\.zip$/i.test(fileName)) {
      let entries;
      try {
        entries = unzipSync(bytes);
      } catch {
        throw new Error(`${fileName} is not a .zip file that can be read.`);
      }
      for (const [path, data] of Object.entries(entries)) {
        if (path.endsWith("/") || !/\.mlx$/i.test(path) || /(^|\/)__MACOSX\//.test(path)) continue;
        files.push({ name: path, text: strFromU8(data) });
      }
    } else {
      files.push({ name: fileName, text: strFromU8(bytes) });
    }
  }
  if (!files.length) throw new Error("No source files (.mlx) in what was uploaded.");
  // One folder around everything: the names are as from inside it.
  const top = files[0].name.includes("/") ? files[0].name.split("/")[0] + "/" : null;
  if (top && files.every((f) => f.name.startsWith(top))) for (const f of files) f.name = f.name.slice(top.length);
  const included = new Set(files.flatMap((f) => f.text.split("\n").filter((l) => l.startsWith("@")).map((l) => l.slice(1).replace(/\r$/, ""))));
  const main = files.find((f) => isGame(f.text) && !included.has(f.name)) || files.find((f) => isGame(f.text)) || files[0];
  files.sort((a, b) => (a === main ? -1 : b === main ? 1 : 0));
  return new Project(files, main.name, main.name, name);
}

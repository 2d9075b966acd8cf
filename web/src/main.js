// The playground's start: the page and its controls, then the project to
// open: the one in the address (a shared link, or this tab's before a
// reload), else the one this tab or the browser had open last, else the
// first example. A link that cannot be read is said so, and left in the
// address.
import { Playground } from "./playground.js";
import { examplesMenu, openExample, paneTabs, projects, viewSwitch } from "./controls.js";
import { decodeHash } from "./projects.js";

const $ = (id) => document.getElementById(id);

// The project a link holds, as one of the author's: this tab's own when it
// holds the same sources, or when local storage refused its last save (the
// address is then newer); else the same sources kept already, or a new
// project. Another link opened in this tab never overwrites its project.
function fromLink(page, linked) {
  const id = page.store.tabProject();
  const mine = id && page.store.load(id);
  if (mine && (mine.sameSources(linked) || page.store.unsaved(id))) {
    linked.id = id;
    linked.revision = mine.revision;
    return linked;
  }
  const kept = page.store.find(linked);
  if (kept) {
    kept.active = linked.active;
    return kept;
  }
  linked.name = page.store.freeName(linked.name);
  return linked;
}

// Opens the project of the address's link; false when there is none to open
// (no link, or one that cannot be read, which is said so).
async function openLink(page) {
  const link = await decodeHash(location.hash);
  page.tell("link", null);
  if (link?.error) {
    page.keepAddress = true;
    page.tell("link", `The link in the address cannot be opened: ${link.error}. It is left in the address bar as it came; the page shows your last project instead.`);
  }
  if (!link?.project) return false;
  page.keepAddress = false;
  page.open(fromLink(page, link.project));
  return true;
}

async function start() {
  const page = new Playground();
  $("download").onclick = () => page.download();
  $("publish").onclick = () => page.publish();
  $("download-source").onclick = () => page.downloadSource();
  $("share").onclick = () => page.share();
  $("add-file").onclick = () => page.addFile();
  paneTabs(page);
  viewSwitch();
  projects(page);
  await examplesMenu(page);
  // A link typed or pasted into the address of an open page changes only
  // the fragment: it is opened as on a visit.
  window.addEventListener("hashchange", () => openLink(page));
  // Another tab of the page kept something in local storage.
  window.addEventListener("storage", (e) => page.otherTabKept(e));
  if (await openLink(page)) return;
  const last = page.store.last();
  if (last) page.open(last);
  else openExample(page, page.examples[0]);
}

start();

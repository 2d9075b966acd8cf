// The playground's start: the page and its controls, then the project to
// open: the one in the address (a shared link, or this tab's before a
// reload), else the one this tab or the browser had open last, else the
// first example. A link that cannot be read is said so, and left in the
// address.
import { Playground } from "./playground.js";
import { examplesMenu, openExample, paneTabs, projects, viewSwitch } from "./controls.js";
import { decodeHash } from "./projects.js";

const $ = (id) => document.getElementById(id);

// The project a link holds, as one of the author's: this tab's own (the
// address is newer than local storage, which may have refused the last
// save), the same sources kept already, or a new project.
function fromLink(page, linked) {
  const mine = page.store.tabProject() && page.store.load(page.store.tabProject());
  if (mine && (mine.sameSources(linked) || mine.name === linked.name)) {
    linked.id = mine.id;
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
  const link = await decodeHash(location.hash);
  if (link?.error) {
    page.keepAddress = true;
    page.tell("link", `The link in the address cannot be opened: ${link.error}. It is left in the address bar as it came; the page shows your last project instead.`);
  }
  if (link?.project) return page.open(fromLink(page, link.project));
  const last = page.store.last();
  if (last) page.open(last);
  else openExample(page, page.examples[0]);
}

start();

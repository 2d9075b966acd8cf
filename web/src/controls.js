// The page's controls around the editor: the output panes' tabs, the
// switch between source and output on a narrow screen, the examples menu,
// and the projects (new, open, rename, delete, upload).
import { arrowKeys, markSelected } from "./tabs.js";
import { Project, newGame } from "./projects.js";
import { projectFromUploads } from "./files.js";

const $ = (id) => document.getElementById(id);

// ---- the output panes -----------------------------------------------------------

export function paneTabs(page) {
  const bar = $("pane-tabs");
  const select = (button, { focus = true } = {}) => {
    markSelected(bar, button);
    for (const pane of document.querySelectorAll(".pane")) pane.hidden = pane.id !== button.dataset.pane;
    if (button.dataset.pane === "dump-pane") page.refreshDump();
    if (button.dataset.pane === "play-pane") page.play.opened({ focus });
  };
  for (const button of bar.querySelectorAll('[role="tab"]')) button.onclick = () => select(button);
  // Moving along the tabs with the keys keeps the focus on them.
  arrowKeys(bar, (button) => select(button, { focus: false }));
  arrowKeys($("tabs"), (tab) => tab.click());
}

// ---- source or output, on a narrow screen ---------------------------------------

export function viewSwitch() {
  const bar = $("view-switch");
  const select = (button) => {
    markSelected(bar, button);
    document.body.classList.toggle("show-output", button.id === "view-output");
  };
  for (const button of bar.querySelectorAll('[role="tab"]')) button.onclick = () => select(button);
  arrowKeys(bar, select);
  // Going to a place in the source shows the source.
  document.addEventListener("morlix-revealed", () => select($("view-source")));
}

// ---- the examples ---------------------------------------------------------------

// The menu opens the example chosen with the mouse, or with Enter after the
// arrow keys have moved to it: a closed menu changes its choice with each
// arrow key, which must not open the example passed on the way.
export async function examplesMenu(page) {
  const response = await fetch("examples.json");
  page.examples = await response.json();
  const menu = $("examples");
  for (const [i, e] of page.examples.entries()) {
    const option = document.createElement("option");
    option.value = String(i);
    option.textContent = e.title;
    (e.group === "tutorial" ? $("examples-tutorial") : $("examples-games")).append(option);
  }
  if (!$("examples-tutorial").children.length) $("examples-tutorial").remove();
  let moving = false;
  const openChosen = () => {
    const e = page.examples[Number(menu.value)];
    menu.value = "";
    moving = false;
    if (e) openExample(page, e);
  };
  menu.addEventListener("keydown", (e) => {
    if (["ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight", "Home", "End", "PageUp", "PageDown"].includes(e.key)) moving = true;
    else if (e.key === "Enter" && menu.value) {
      e.preventDefault();
      openChosen();
    }
  });
  menu.addEventListener("change", () => {
    if (!moving) openChosen();
  });
  menu.addEventListener("blur", () => {
    moving = false;
  });
}

// An example opens as a project of its own: the author's others stay.
export function openExample(page, e) {
  const project = new Project(e.files.map((f) => ({ ...f })), e.main, e.main, page.store.freeName(e.main.replace(/\.mlx$/, "")));
  page.open(project);
}

// ---- the projects -----------------------------------------------------------------

export function projects(page) {
  const dialog = $("projects-dialog");
  const render = () => {
    const list = $("projects-list");
    list.textContent = "";
    for (const entry of page.store.list()) {
      const li = document.createElement("li");
      const open = document.createElement("button");
      open.type = "button";
      open.className = "project-open";
      open.textContent = entry.name;
      open.title = `Open ${entry.name}`;
      if (entry.id === page.project?.id) open.setAttribute("aria-current", "true");
      open.onclick = () => {
        const project = page.store.load(entry.id);
        if (!project) return page.tell("projects", `The project ${entry.name} cannot be read from the browser's storage.`);
        dialog.close();
        page.open(project);
      };
      const rename = document.createElement("button");
      rename.type = "button";
      rename.textContent = "Rename";
      rename.setAttribute("aria-label", `Rename ${entry.name}`);
      rename.onclick = () => {
        renameProject(page, entry.id);
        render();
      };
      const remove = document.createElement("button");
      remove.type = "button";
      remove.textContent = "Delete";
      remove.setAttribute("aria-label", `Delete ${entry.name}`);
      remove.onclick = () => {
        deleteProject(page, entry);
        render();
      };
      li.append(open, rename, remove);
      list.append(li);
    }
  };
  $("projects").onclick = () => {
    render();
    dialog.showModal();
  };
  $("dialog-close").onclick = () => dialog.close();
  const create = () => {
    const name = prompt("Name of the new game:", page.store.freeName("my game"));
    if (name === null || !name.trim()) return;
    dialog.close();
    const project = newGame(name.trim());
    project.name = page.store.freeName(project.name);
    page.open(project);
  };
  $("new-project").onclick = create;
  $("dialog-new").onclick = create;
  $("upload").onchange = async (e) => {
    const chosen = [...e.target.files];
    e.target.value = "";
    if (!chosen.length) return;
    try {
      const uploads = await Promise.all(chosen.map(async (f) => ({ name: f.name, bytes: new Uint8Array(await f.arrayBuffer()) })));
      const project = projectFromUploads(uploads, chosen[0].name.replace(/\.(zip|mlx)$/i, ""));
      project.name = page.store.freeName(project.name);
      dialog.close();
      page.tell("upload", null);
      page.open(project);
    } catch (error) {
      page.tell("upload", `Nothing was opened: ${error.message}`);
    }
  };
}

function renameProject(page, id) {
  const project = id === page.project.id ? page.project : page.store.load(id);
  if (!project) return;
  const name = prompt("New name of the project:", project.name);
  if (name === null || !name.trim() || name.trim() === project.name) return;
  project.name = name.trim();
  const kept = page.store.save(project);
  if (!kept.ok) page.tell("save", `The project was not renamed: ${kept.reason}.`);
  if (project === page.project) {
    $("project-name").textContent = project.name;
    document.title = `${project.name} · morlix playground`;
    page.saved();
  } else page.store.setLast(page.project.id);
}

function deleteProject(page, entry) {
  if (!confirm(`Delete the project ${entry.name}? Its files are gone for good unless you downloaded them.`)) return;
  page.store.remove(entry.id);
  if (entry.id !== page.project.id) return;
  // The open project was deleted: open the next, or a new game.
  const next = page.store.list()[0];
  page.open(next ? page.store.load(next.id) : newGame(page.store.freeName("my game")));
}

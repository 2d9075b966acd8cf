// Tab bars the keyboard can use as the ARIA tabs pattern says: one tab in
// the Tab order (the selected one), the arrow keys, Home and End move
// between them and select the tab they reach.

export function arrowKeys(bar, select) {
  bar.addEventListener("keydown", (e) => {
    const tabs = [...bar.querySelectorAll('[role="tab"]')];
    const at = tabs.indexOf(document.activeElement);
    if (at < 0) return;
    const next = { ArrowRight: at + 1, ArrowLeft: at - 1, Home: 0, End: tabs.length - 1 }[e.key];
    if (next === undefined) return;
    e.preventDefault();
    const tab = tabs[(next + tabs.length) % tabs.length];
    tab.focus();
    select(tab);
  });
}

// Marks `selected` as the bar's selected tab and the one Tab reaches.
export function markSelected(bar, selected) {
  for (const tab of bar.querySelectorAll('[role="tab"]')) {
    tab.setAttribute("aria-selected", String(tab === selected));
    tab.tabIndex = tab === selected ? 0 : -1;
  }
}

// The file tabs: the project's files, then the library's, read-only.
// `page` gives the project, the library, the diagnostics and the actions.
export function renderFileTabs(bar, page) {
  const focused = bar.contains(document.activeElement) ? document.activeElement.dataset.file : null;
  bar.textContent = "";
  const makeTab = (name, label, active) => {
    const tab = document.createElement("button");
    tab.type = "button";
    tab.className = "tab" + (active ? " active" : "");
    tab.setAttribute("role", "tab");
    tab.setAttribute("aria-selected", String(active));
    tab.setAttribute("aria-controls", "editor");
    tab.tabIndex = active ? 0 : -1;
    tab.dataset.file = name;
    const text = document.createElement("span");
    text.textContent = label;
    tab.append(text);
    const count = page.errorCounts.get(name) || 0;
    if (count) {
      const badge = document.createElement("span");
      badge.className = "badge";
      badge.textContent = String(count);
      badge.setAttribute("aria-label", `${count} error${count === 1 ? "" : "s"}`);
      tab.append(badge);
    }
    return tab;
  };
  const { project } = page;
  for (const f of project.files) {
    const tab = makeTab(f.name, f.name, !page.viewing && f.name === project.active);
    const main = f.name === project.main;
    tab.title = `${main ? "The main source" : "An include file"}: double-click or F2 to rename${main ? "" : ", Delete to remove"}`;
    if (!main) {
      const close = document.createElement("span");
      close.className = "close";
      close.textContent = "×";
      close.title = `Remove ${f.name}`;
      close.setAttribute("aria-hidden", "true");
      close.onclick = (e) => {
        e.stopPropagation();
        page.removeFile(f.name);
      };
      tab.append(close);
    }
    tab.onclick = () => page.show(f.name);
    tab.ondblclick = () => page.renameFile(f.name);
    tab.onkeydown = (e) => {
      if (e.key === "F2") page.renameFile(f.name);
      else if (e.key === "Delete" && !main) page.removeFile(f.name);
    };
    bar.append(tab);
  }
  for (const [name, { label }] of page.library) {
    const tab = makeTab(name, label, page.viewing === name);
    tab.classList.add("library");
    const mark = document.createElement("span");
    mark.className = "read-only";
    mark.textContent = "read-only";
    tab.append(mark);
    tab.title = `The standard library, read-only: a game includes it with @${label}; a file of the project with that name is used instead`;
    tab.onclick = () => page.showLibrary(name);
    bar.append(tab);
  }
  if (focused) bar.querySelector(`[data-file="${CSS.escape(focused)}"]`)?.focus();
}

// The Problems and Statistics panes. A source with thousands of mistakes
// gives tens of thousands of reports: the list shows the first few hundred
// with a count of all of them, so the page never builds what nobody reads.

// How many reports the Problems pane lists; the rest are counted.
export const LISTED = 300;

// The report of an include file that is not in the project. The name ends
// where the folders searched begin.
export const MISSING_INCLUDE = /^cannot find include file "(.*?)": looked in /;

const plural = (n, word) => `${n.toLocaleString("en")} ${word}${n === 1 ? "" : "s"}`;
export { plural };

// Lists the reports as `morlix build` gives them: place, severity, message,
// the warning's name, and the notes under them. `reveal(d)` goes to a
// report's place; `create(name)` makes a missing include file.
export function renderProblems(box, summary, result, { reveal, create }) {
  const list = result.diagnostics;
  box.textContent = "";
  const shown = list.slice(0, LISTED);
  if (list.length > shown.length) {
    const counts = [plural(result.errorCount, "error"), result.warningCount ? plural(result.warningCount, "warning") : ""].filter(Boolean).join(" and ");
    summary.textContent = `${counts} in all; the first ${LISTED} reports are listed, the rest of the ${plural(list.length, "report")} are not. Fix these and compile again.`;
    summary.hidden = false;
  } else {
    summary.textContent = "";
    summary.hidden = true;
  }
  if (!list.length) {
    const li = document.createElement("li");
    li.className = "none";
    li.textContent = "No problems.";
    box.append(li);
    return;
  }
  const item = (d, kind) => {
    const li = document.createElement("li");
    li.className = kind;
    const where = document.createElement("span");
    where.className = "where";
    where.textContent = d.file && d.line ? `${d.file}:${d.line}:${d.column}` : d.file || "";
    const label = document.createElement("span");
    label.className = "severity";
    label.textContent = kind === "note" ? "note" : d.severity;
    const message = document.createElement("span");
    message.className = "message";
    message.textContent = d.message + (d.warning ? ` [-W${d.warning}]` : "");
    li.append(where, label, message);
    if (d.from !== undefined) {
      li.tabIndex = 0;
      li.onclick = () => reveal(d);
      li.onkeydown = (e) => e.key === "Enter" && reveal(d);
    }
    return li;
  };
  const items = document.createDocumentFragment();
  for (const d of shown) {
    const li = item(d, d.severity);
    const missing = MISSING_INCLUDE.exec(d.message);
    if (missing) {
      const button = document.createElement("button");
      button.type = "button";
      button.textContent = "Create this file";
      button.onclick = (e) => {
        e.stopPropagation();
        create(missing[1]);
      };
      li.append(button);
    }
    items.append(li);
    for (const n of d.notes) items.append(item(n, "note"));
  }
  box.append(items);
}

// What each figure counts, and the format's limit where there is one.
const ABOUT = {
  words: ["word numbers", 500],
  "word types": ["bytes of the word type table", null],
  objects: ["objects", 500],
  actions: ["action numbers (actions, functions, methods)", 200],
  variables: ["variables", null],
  data: ["bytes of data space", 16384],
  code: ["bytes of code space", 16384],
  dictionary: ["bytes of dictionary entries", null],
  text: ["bytes of the text area", 65535 * 4],
  "save area": ["bytes a saved game holds", null],
  errors: ["errors", null],
};

export function renderStatistics(table, stats) {
  for (const row of [...table.rows]) row.remove();
  const body = table.tBodies[0] || table.createTBody();
  if (!stats) {
    body.insertRow().insertCell().textContent = "No statistics: the compilation stopped before the end.";
    return;
  }
  for (const [key, value] of Object.entries(stats)) {
    const row = body.insertRow();
    const head = document.createElement("th");
    head.scope = "row";
    head.textContent = key;
    row.append(head);
    const cell = row.insertCell();
    cell.textContent = String(value);
    cell.className = "number";
    const [what, limit] = ABOUT[key] || ["", null];
    const note = row.insertCell();
    note.textContent = what + (limit ? ` (of ${limit}, ${Math.round((100 * value) / limit)}%)` : "");
    if (limit) {
      const bar = document.createElement("div");
      bar.className = "meter";
      bar.style.width = `${Math.min(100, (100 * value) / limit)}%`;
      note.append(bar);
    }
  }
}

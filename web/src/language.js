// What the editor offers from the analysis the page already runs: hover
// (what a name is and where it is defined), completion fitting the place,
// and going to a name's definition across the project's files (F12, or
// Ctrl-click). The names come from the build's symbol file (its
// definitions, see module.js); the language's own words from the TextMate
// grammar, so both stay in step with the compiler and the highlighting.
import { autocompletion } from "@codemirror/autocomplete";
import { EditorView, hoverTooltip, keymap } from "@codemirror/view";

const ATOM = /[^\s()";]/;

// The language's words by what they are, from the grammar's patterns.
function grammarWords(grammar) {
  const words = {};
  const walk = (rule) => {
    if (!rule || typeof rule !== "object") return;
    if (Array.isArray(rule)) return rule.forEach(walk);
    const m = rule.name && rule.match && /\(\?i:([^)]*)\)/.exec(rule.match);
    if (m) words[rule.name] = m[1].split("|").map((w) => w.replace(/\\/g, ""));
    Object.values(rule).forEach(walk);
  };
  walk(grammar);
  return words;
}

// The atom around `pos` in the document: { from, to, text }, or null.
export function atomAt(doc, pos) {
  const line = doc.lineAt(pos);
  let from = pos - line.from;
  let to = from;
  while (from > 0 && ATOM.test(line.text[from - 1])) from--;
  while (to < line.text.length && ATOM.test(line.text[to])) to++;
  if (from === to) return null;
  return { from: line.from + from, to: line.from + to, text: line.text.slice(from, to) };
}

// Whether the "(" just before `pos` opens a form at the top level: the
// place of a statement (strings and comments skipped).
function atTopLevel(doc, pos) {
  const text = doc.sliceString(0, pos);
  let depth = 0;
  let inString = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (inString) {
      if (c === "\\") i++;
      else if (c === '"') inString = false;
    } else if (c === '"') inString = true;
    else if (c === ";") {
      const end = text.indexOf("\n", i);
      if (end < 0) break;
      i = end;
    } else if (c === "(") depth++;
    else if (c === ")") depth = Math.max(0, depth - 1);
  }
  return !inString && depth === 1;
}

// "class room — defined at lib/morlix.mlx:61; its class: thing".
const describe = (d) => `${d.kind} ${d.name}` + (d.file ? ` — defined at ${d.file}:${d.line}` : "") +
  (d.detail && d.detail !== d.kind ? `; ${d.detail.slice(d.kind.length + 1).replace(/^of class /, "its class: ")}` : "");

// The extensions; `names()` gives the last analysis's definitions and
// `goTo(definition)` opens one (in whichever file holds it).
export function languageFeatures(grammar, { names, goTo }) {
  const words = grammarWords(grammar);
  const of = (scope) => words[scope] || [];
  const statements = of("keyword.other.statement.mlx");
  const inForms = [
    ...of("keyword.control.mlx").map((w) => ({ label: w, type: "keyword", detail: "special form" })),
    ...of("support.function.builtin.mlx").filter((w) => /[a-z]/.test(w)).map((w) => ({ label: w, type: "function", detail: "built in" })),
    ...of("keyword.other.clause.mlx").map((w) => ({ label: w, type: "keyword", detail: "clause" })),
    ...of("storage.modifier.mlx").map((w) => ({ label: w, type: "keyword", detail: "modifier" })),
    ...of("variable.language.mlx").map((w) => ({ label: w, type: "variable", detail: "built in" })),
    ...of("constant.language.mlx").map((w) => ({ label: w, type: "constant" })),
  ];
  const TYPES = { object: "class", class: "class", property: "property", method: "method", action: "function",
    function: "function", variable: "variable", constant: "constant", handler: "keyword" };

  const find = (name) => names().filter((d) => d.name === name && d.kind !== "handler");

  const complete = (context) => {
    const word = context.matchBefore(/[^\s()";]*/);
    if (!word || (word.from === word.to && !context.explicit)) return null;
    const before = context.state.sliceDoc(word.from - 1, word.from);
    const defined = names().filter((d) => d.kind !== "handler");
    const seen = new Set();
    const unique = (list) => list.filter((o) => !seen.has(o.label) && seen.add(o.label));
    let options;
    if (before === "(" && atTopLevel(context.state.doc, word.from)) {
      // A statement: the language's, or an object statement of a class.
      options = unique([
        ...statements.map((w) => ({ label: w, type: "keyword", detail: "statement" })),
        ...defined.filter((d) => d.kind === "class").map((d) => ({ label: d.name, type: "class", detail: "class: an object of it" })),
      ]);
    } else {
      options = unique([
        ...defined.map((d) => ({ label: d.name, type: TYPES[d.kind], detail: d.detail, info: describe(d) })),
        ...inForms,
      ]);
    }
    return { from: word.from, options, validFor: /^[^\s()";]*$/ };
  };

  const hover = hoverTooltip((view, pos) => {
    const atom = atomAt(view.state.doc, pos);
    if (!atom) return null;
    const found = find(atom.text);
    if (!found.length) return null;
    return {
      pos: atom.from,
      end: atom.to,
      above: true,
      create() {
        const dom = document.createElement("div");
        dom.className = "cm-symbol-info";
        for (const d of found) {
          const line = document.createElement("div");
          line.textContent = describe(d);
          dom.append(line);
        }
        return { dom };
      },
    };
  });

  // The definition of the name at the cursor, if the analysis knows it.
  const definitionAt = (view, pos) => {
    const atom = atomAt(view.state.doc, pos);
    return atom ? find(atom.text).find((d) => d.from !== undefined) : undefined;
  };
  const goToDefinition = (view) => {
    const d = definitionAt(view, view.state.selection.main.head);
    if (d) goTo(d);
    return Boolean(d);
  };

  return [
    autocompletion({ override: [complete] }),
    hover,
    keymap.of([{ key: "F12", run: goToDefinition }]),
    EditorView.domEventHandlers({
      click(event, view) {
        if (!(event.ctrlKey || event.metaKey)) return false;
        const pos = view.posAtCoords({ x: event.clientX, y: event.clientY });
        const d = pos !== null && definitionAt(view, pos);
        if (!d) return false;
        event.preventDefault();
        goTo(d);
        return true;
      },
    }),
  ];
}

// Indentation as editors/vim/indent/mlx.vim gives it: a statement (a form
// at the top level) indents its clauses two columns past its "(", except
// (define NAME VALUE ...), and everything else follows Vim's Lisp
// indentation with the ftplugin's 'lispwords' (method, while): a body form
// indents by two, other forms line their arguments up under the first.
// The functions take the file's lines and the index of the line to indent;
// the line's own text does not matter, as in Vim.

// Forms whose bodies indent by two inside a statement (the ftplugin's
// 'lispwords').
const LISPWORDS = ["method", "while"];
const TAB = 8; // Vim's default 'tabstop', for the columns of a tab

const isWhite = (c) => c === " " || c === "\t";

// The open parentheses not yet closed where line `index` starts, as
// [line, column] pairs, outermost first: strings (which may span lines) and
// comments do not count, as the indent file's syntax-aware search skips
// them.
export function openForms(lines, index) {
  const open = [];
  let inString = false;
  for (let l = 0; l < index; l++) {
    const text = lines[l];
    for (let c = 0; c < text.length; c++) {
      const ch = text[c];
      if (inString) {
        if (ch === "\\") c++;
        else if (ch === '"') inString = false;
      } else if (ch === '"') inString = true;
      else if (ch === ";") break;
      else if (ch === "(") open.push([l, c]);
      else if (ch === ")") open.pop();
    }
  }
  return open;
}

// The screen column of the character at `index` of a line.
function column(text, index) {
  let col = 0;
  for (let i = 0; i < index && i < text.length; i++) col = text[i] === "\t" ? col + TAB - (col % TAB) : col + 1;
  return col;
}

function indentOf(text) {
  let i = 0;
  while (i < text.length && isWhite(text[i])) i++;
  return column(text, i);
}

// The count of "(" less ")" in a line as Vim's Lisp indentation counts them
// when it looks back: comments end the line, a backslash hides the next
// character, strings are skipped within the line.
function parenBalance(text) {
  let count = 0;
  for (let i = 0; i < text.length; i++) {
    const ch = text[i];
    if (ch === ";") break;
    if (ch === "\\") {
      i++;
      continue;
    }
    if (ch === '"' && i + 1 < text.length) {
      i++;
      while (i < text.length && text[i] !== '"') {
        if (text[i] === "\\") i++;
        i++;
      }
      if (i >= text.length) break;
      continue;
    }
    if (ch === "(" || ch === "[") count++;
    else if (ch === ")" || ch === "]") count--;
  }
  return count;
}

function lispMatch(text, at) {
  return LISPWORDS.some((w) => text.startsWith(w, at) && (at + w.length >= text.length || isWhite(text[at + w.length])));
}

// Vim's lispindent() for line `index`, given the "(" it is inside of.
function lispIndent(lines, index, [openLine, openCol]) {
  // First, the indent of the nearest line above that starts at the same
  // depth: the lines from it down to this one are balanced.
  let count = 0;
  for (let l = index - 1; l >= openLine; l--) {
    if (/^\s*$/.test(lines[l])) continue;
    count += parenBalance(lines[l]);
    if (count === 0) return indentOf(lines[l]);
  }
  // Else from the "(": a body form indents by two, else the arguments line
  // up under the first one, or under the head when the line ends after it.
  const text = lines[openLine];
  let at = openCol;
  let amount = column(text, at);
  if (lispMatch(text, at + 1)) return amount + 2;
  at++;
  amount++;
  let firsttry = amount;
  while (at < text.length && isWhite(text[at])) at++;
  if (at >= text.length || text[at] === ";") return column(text, at);
  if (text[at] !== "(" && text[at] !== "[") firsttry++;
  const ch = text[at];
  if (ch !== '"' && ch !== "'" && ch !== "#" && !(ch >= "0" && ch <= "9")) {
    let parens = 0;
    let quoted = false;
    while (at < text.length && (!isWhite(text[at]) || quoted || parens)) {
      const c = text[at];
      if (c === '"') quoted = !quoted;
      if ((c === "(" || c === "[") && !quoted) parens++;
      if ((c === ")" || c === "]") && !quoted) parens--;
      if (c === "\\" && at + 1 < text.length) at++;
      at++;
    }
  }
  while (at < text.length && isWhite(text[at])) at++;
  if (at >= text.length || text[at] === ";") return firsttry;
  return column(text, at);
}

// The indent file's MlxIndent(): the column line `index` starts at.
export function mlxIndent(lines, index) {
  const open = openForms(lines, index);
  if (!open.length) return 0;
  const inner = open[open.length - 1];
  if (open.length === 1 && !/^\(\s*define\s+[^ \t(]/.test(lines[inner[0]].slice(inner[1]))) return column(lines[inner[0]], inner[1]) + 2;
  return lispIndent(lines, index, inner);
}

// Every line indented in turn from the top, as Vim's gg=G does (an empty
// line stays empty).
export function reindent(text) {
  const lines = text.split("\n");
  for (let i = 0; i < lines.length; i++) {
    const body = lines[i].replace(/^[ \t]+/, "");
    lines[i] = body ? " ".repeat(mlxIndent(lines, i)) + body : "";
  }
  return lines.join("\n");
}

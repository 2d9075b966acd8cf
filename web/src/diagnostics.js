// The compiler's diagnostics (the author's view, src/frontend: the texts of
// `morlix build`) placed in the page's files: lines and columns, counted
// from 1 with columns in bytes of UTF-8, become character offsets into the
// file's text for the editor to underline.

// The character offset in `lineText` of a column counted in UTF-8 bytes
// from 0.
export function byteColumnToIndex(lineText, column) {
  let bytes = 0;
  for (let i = 0; i < lineText.length; i++) {
    if (bytes >= column) return i;
    const code = lineText.codePointAt(i);
    bytes += code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
    if (code >= 0x10000) i++;
  }
  return lineText.length + Math.max(0, column - bytes);
}

// Line starts of a text, computed once per file.
function lineStarts(text) {
  const starts = [0];
  for (let i = text.indexOf("\n"); i >= 0; i = text.indexOf("\n", i + 1)) starts.push(i + 1);
  return starts;
}

const ATOM = /[^\s()";]/;

// A place { file, line, column, end_line, end_column } as [from, to)
// offsets in its file, or null when it names no line of a file the project
// holds. A range the compiler does not know (its end at its start) covers
// the atom that starts there, or one character.
export function placeRange(where, files, cache = new Map()) {
  const text = files[where.file];
  if (text === undefined || !where.line) return null;
  if (!cache.has(where.file)) cache.set(where.file, lineStarts(text));
  const starts = cache.get(where.file);
  const offset = (line, column) => {
    const l = Math.min(Math.max(line, 1), starts.length);
    const end = l < starts.length ? starts[l] - 1 : text.length;
    const lineText = text.slice(starts[l - 1], end);
    return starts[l - 1] + Math.min(byteColumnToIndex(lineText, Math.max(0, column - 1)), lineText.length);
  };
  const from = offset(where.line, where.column);
  let to = where.end_line ? offset(where.end_line, where.end_column) : from;
  if (to <= from) {
    to = from;
    while (to < text.length && ATOM.test(text[to])) to++;
    if (to === from && to < text.length && text[to] !== "\n") to++;
  }
  return [from, to];
}

// The report's diagnostics with their places: each gets `file`, `line`,
// `column` (1-based, in characters), `from` and `to` when it has a place in
// the project, and its notes the same. The same report twice at one place
// is kept once.
export function placeDiagnostics(diagnostics, files) {
  const seen = new Set();
  diagnostics = diagnostics.filter((d) => {
    const key = JSON.stringify([d.severity, d.where, d.message]);
    return !seen.has(key) && seen.add(key);
  });
  const cache = new Map();
  const place = (item) => {
    const range = placeRange(item.where, files, cache);
    item.file = item.where.file || null;
    item.line = item.where.line || 0;
    if (range) {
      [item.from, item.to] = range;
      const text = files[item.file];
      item.column = item.from - (text.lastIndexOf("\n", item.from - 1) + 1) + 1;
    } else {
      item.column = 0;
    }
    return item;
  };
  for (const d of diagnostics) {
    place(d);
    for (const n of d.notes) place(n);
  }
  return diagnostics;
}

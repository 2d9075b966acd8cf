// Reads what `morlixc` printed: diagnostics with the file, line and column
// they point at, the closing statistics, and a fatal message.
//
// The console names no file in a diagnostic; the progress lines
// "[ including NAME ]" and "[ end of NAME ]" say which file is being read, so
// a stack of them tells where each report comes from. The column is the
// caret's: the number of bytes of the echoed line before the reading
// position.

const LOCATED = /^>>> (.*) <<<$/;
const IN_LINE = /^>>> in line (-?\d+) <<<$/;
const CARET = /^[ \t]*\^$/;
const PROGRESS = /^\[ (.*) \]$/;
const STATISTIC = /^\[ ([a-z ]+):\s+(-?\d+) \]$/;

export const STATISTICS = [
  "words", "word types", "objects", "actions", "variables", "data", "code", "dictionary", "text",
  "save area", "errors",
];

// Parses the console text of one compilation of `main`. `status` is the
// compiler's exit status. Returns
//   { diagnostics: [{ file, line, column, echoed, message, severity }],
//     statistics: { words: n, ... } or null, fatal: message or null,
//     progress: [lines] }
// with `line` counted from 1 and `column` from 0 in bytes; `file` is null
// for a report without a place.
export function parseConsole(text, main, status) {
  const lines = text.split("\n");
  if (lines[lines.length - 1] === "") lines.pop();
  const stack = [main];
  const diagnostics = [];
  const statistics = {};
  const progress = [];
  const plain = [];
  // The object or routine being compiled, for reports that have no line.
  let context = null;
  // The include file that ended last: a line may still be joined to its end.
  let ended = null;

  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    let m;
    if (i === 0 && line.startsWith("morlixc version")) continue;
    if ((m = LOCATED.exec(line))) {
      const message = m[1];
      const where = i + 1 < lines.length ? IN_LINE.exec(lines[i + 1]) : null;
      if (!where) {
        diagnostics.push({ file: null, line: 0, column: 0, message, severity: "error", context });
        continue;
      }
      // The echoed line, then an empty line unless it was the file's last
      // line without a newline, then the caret line.
      const echoed = lines[i + 2] ?? "";
      let caretAt = i + 3;
      if (!CARET.test(lines[caretAt] ?? "") && lines[caretAt] === "" && CARET.test(lines[caretAt + 1] ?? "")) {
        caretAt += 1;
      }
      const caret = lines[caretAt] ?? "^";
      diagnostics.push({
        file: stack[stack.length - 1],
        line: Number(where[1]),
        column: caret.length - 1,
        echoed,
        message,
        severity: "error",
        context,
        ended,
      });
      i = caretAt;
      continue;
    }
    if ((m = STATISTIC.exec(line)) && STATISTICS.includes(m[1])) {
      statistics[m[1]] = Number(m[2]);
      continue;
    }
    if ((m = PROGRESS.exec(line))) {
      const body = m[1];
      progress.push(body);
      if (body.startsWith("including ")) {
        stack.push(body.slice("including ".length));
      } else if (body.startsWith("end of ") && stack.length > 1) {
        ended = stack.pop();
      } else {
        context = body;
      }
      continue;
    }
    plain.push({ text: line, file: stack[stack.length - 1], context });
  }

  // After a fatal error the last plain line is its message; the others are
  // the compiler's informational lines ("Type of word ... is unknown").
  let fatal = null;
  if (status !== 0 && plain.length) fatal = plain.pop();
  for (const p of plain) {
    diagnostics.push({ file: null, line: 0, column: 0, message: p.text, severity: "info", context: p.context });
  }
  if (fatal) {
    diagnostics.push({ file: fatal.file, line: 0, column: 0, message: fatal.text, severity: "fatal", context: fatal.context });
  }
  const complete = STATISTICS.every((k) => k in statistics);
  return { diagnostics, statistics: complete ? statistics : null, fatal: fatal ? fatal.text : null, progress };
}

// The character offset in `lineText` of a column counted in UTF-8 bytes.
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

// Places the parsed diagnostics in the project's files: `files` maps a name
// to its text. Each located diagnostic gets { from, to } character offsets in
// its file: the token the report is about (see tokenAt). A line that an
// include file's last line (without a newline) was joined to is split back
// into its two files. A fatal "Can't open include file" is placed on its
// directive line.
export function placeDiagnostics(diagnostics, files) {
  for (const d of diagnostics) {
    if (d.file == null && d.severity !== "fatal") continue;
    let text = files[d.file];
    if (text === undefined) continue;
    if (d.severity === "fatal") {
      const include = /^Can't open include file: (.*)$/.exec(d.message);
      if (!include) continue;
      const lineIndex = text.split("\n").findIndex((l) => l.replace(/\r$/, "") === "@" + include[1]);
      if (lineIndex < 0) continue;
      d.line = lineIndex + 1;
      d.column = 0;
    }
    let lines = text.split("\n");
    let line = Math.min(Math.max(d.line, 1), lines.length);
    // The token is found in the line as the compiler held it, then placed in
    // the file it came from.
    const own = lines[line - 1];
    const held = d.echoed ?? own;
    let [from, to] = tokenAt(held, byteColumnToIndex(held, d.column));
    if (held !== own && held.endsWith(own)) {
      // The line starts with the end of an include file whose last line had
      // no newline.
      const prefix = held.length - own.length;
      const joined = files[d.ended];
      if (from < prefix && joined !== undefined) {
        d.file = d.ended;
        lines = joined.split("\n");
        line = lines.length;
        const shift = lines[line - 1].length - prefix;
        [from, to] = [from + shift, Math.min(to, prefix) + shift];
      } else {
        [from, to] = [Math.max(0, from - prefix), Math.max(0, to - prefix)];
      }
    }
    const lineText = lines[line - 1];
    let start = 0;
    for (let k = 0; k < line - 1; k++) start += lines[k].length + 1;
    d.line = line;
    d.column = Math.min(from, lineText.length);
    d.from = start + Math.min(from, lineText.length);
    d.to = start + Math.min(to, lineText.length);
    if (d.severity === "fatal") {
      // The whole directive line.
      d.from = start;
      d.to = start + lineText.length;
    }
  }
  return diagnostics;
}

const DELIMITER = /[\s()"]/;
const isAtomChar = (c) => c !== undefined && !DELIMITER.test(c);

// The token a report is about, as [from, to) in `line`, given the caret's
// index. The caret stands past what the tokenizer took: past a string's
// closing quote or a parenthesis, and past the character that ended an atom
// (a blank, a parenthesis or a quote, which it took and gave back). With
// nothing just read on the line, the character under the caret.
export function tokenAt(line, caret) {
  const text = line + "\n";
  const i = Math.min(caret, text.length);
  const before = text[i - 1];
  if (i >= 2 && DELIMITER.test(before) && isAtomChar(text[i - 2]) && !(before === '"' && closesString(text, i - 1))) {
    let from = i - 1;
    while (from > 0 && isAtomChar(text[from - 1])) from--;
    return [from, i - 1];
  }
  if (before === '"') {
    const open = closesString(text, i - 1) ? openingQuote(text, i - 1) : i - 1;
    return [open, i];
  }
  if (before === "(" || before === ")") return [i - 1, i];
  if (isAtomChar(before)) {
    let from = i - 1;
    while (from > 0 && isAtomChar(text[from - 1])) from--;
    return [from, i];
  }
  return [i, Math.min(i + 1, line.length)];
}

// Whether the quote at `at` ends a string that opens on the same line: the
// line is read from its start, strings with their escapes and comments
// skipped.
function closesString(text, at) {
  return openingQuote(text, at) >= 0;
}

function openingQuote(text, at) {
  let open = -1;
  for (let k = 0; k < at; k++) {
    const c = text[k];
    if (open >= 0) {
      if (c === "\\") k++;
      else if (c === '"') open = -1;
    } else if (c === '"') {
      open = k;
    } else if (c === ";" && (k === 0 || DELIMITER.test(text[k - 1]))) {
      return -1;
    }
  }
  return open;
}

// Highlighting straight from the language's TextMate grammar
// (editors/textmate/mlx.tmLanguage.json), so the playground colours a source
// exactly as the other editors scope it. A small TextMate tokenizer runs the
// grammar's match and begin/end rules, with their captures and includes, line
// by line; CodeMirror's stream parser carries the open begin/end rules from
// one line to the next.
import { StreamLanguage, HighlightStyle, syntaxHighlighting } from "@codemirror/language";
import { Tag, tags } from "@lezer/highlight";

// Oniguruma's scoped flag group (?i:...) is spelt out for JavaScript: the
// group loses its flag and the whole expression matches without case. That
// is only sound when nothing outside such groups has a case of its own, which
// compileRegex checks.
function compileRegex(source) {
  let flags = "dg";
  if (source.includes("(?i:")) {
    const outside = source.replace(/\(\?i:(?:\\.|[^)\\])*\)/g, "").replace(/\\[a-zA-Z]/g, "");
    if (/[a-zA-Z]/.test(outside)) {
      throw new Error(`(?i:...) beside letters of fixed case: ${source}`);
    }
    source = source.replaceAll("(?i:", "(?:");
    flags += "i";
  }
  return new RegExp(source, flags);
}

// The grammar's rules with includes expanded and nested pattern lists
// flattened, each regex compiled once.
export class Grammar {
  constructor(json) {
    this.json = json;
    this.cache = new Map();
    this.top = this.resolve(json.patterns);
  }

  resolve(patterns) {
    const out = [];
    for (const p of patterns || []) {
      if (p.include) {
        out.push(...this.resolve([this.json.repository[p.include.slice(1)]]));
      } else if (p.patterns && !p.begin) {
        out.push(...this.resolve(p.patterns));
      } else {
        out.push(this.rule(p));
      }
    }
    return out;
  }

  rule(p) {
    let r = this.cache.get(p);
    if (!r) {
      r = {
        name: p.name || null,
        match: compileRegex(p.match || p.begin),
        begin: Boolean(p.begin),
        captures: p.captures || p.beginCaptures || {},
        end: p.end ? compileRegex(p.end) : null,
        endCaptures: p.endCaptures || {},
        patterns: null,
        source: p,
      };
      this.cache.set(p, r);
      if (p.begin) r.patterns = this.resolve(p.patterns);
    }
    return r;
  }

  // Every scope name the grammar can give, in the order met.
  scopeNames() {
    const names = new Set();
    const visit = (rules) => {
      for (const r of rules) {
        if (names.has(r)) continue;
        names.add(r);
        for (const c of [r.name, ...Object.values(r.captures).map((c) => c.name), ...Object.values(r.endCaptures).map((c) => c.name)]) {
          if (c) names.add(c);
        }
        if (r.patterns) visit(r.patterns);
      }
    };
    visit(this.top);
    return [...names].filter((n) => typeof n === "string");
  }

  // The next step from `pos` on `line` with `stack` the open begin/end rules:
  // the earliest match (the end of the open rule first, then the patterns in
  // order), or null when nothing matches the rest of the line.
  //
  // `found` caches each regex's last search on this line: a match found from
  // an earlier position that starts at or after `pos` is still the first one
  // from `pos`, and a search that found nothing still finds nothing, so each
  // regex scans the line about once instead of once per token.
  step(line, pos, stack, found = new Map()) {
    const open = stack.length ? stack[stack.length - 1] : null;
    let best = null;
    const consider = (re, kind, rule, order) => {
      let m = found.get(re);
      if (m === undefined || (m !== null && m.index < pos)) {
        re.lastIndex = pos;
        m = re.exec(line);
        found.set(re, m);
      }
      if (m && (!best || m.index < best.m.index || (m.index === best.m.index && order < best.order))) {
        best = { m, kind, rule, order };
      }
    };
    if (open) consider(open.end, "end", open, 0);
    const candidates = open ? open.patterns : this.top;
    candidates.forEach((r, i) => consider(r.match, r.begin ? "begin" : "match", r, i + 1));
    return best;
  }

  // The painted pieces of a match: [from, to, scope] in line order.
  static paint(m, name, captures) {
    const start = m.index;
    const end = start + m[0].length;
    const scopes = new Array(end - start).fill(name);
    for (const [group, capture] of Object.entries(captures)) {
      const range = m.indices[Number(group)];
      if (!range) continue;
      for (let i = range[0]; i < range[1]; i++) scopes[i - start] = capture.name ?? name;
    }
    const pieces = [];
    for (let i = 0; i < scopes.length; i++) {
      const last = pieces[pieces.length - 1];
      if (last && last[2] === scopes[i]) last[1] = start + i + 1;
      else pieces.push([start + i, start + i + 1, scopes[i]]);
    }
    return pieces;
  }

  // Tokenizes one line from `pos`, returning [from, to, scope] pieces and
  // leaving `stack` as it stands after the line. The innermost scope names a
  // piece; null is plain text.
  tokenizeLine(line, stack, pos = 0) {
    const pieces = [];
    const push = (from, to, scope) => {
      if (to <= from) return;
      const last = pieces[pieces.length - 1];
      if (last && last[2] === scope && last[1] === from) last[1] = to;
      else pieces.push([from, to, scope]);
    };
    const found = new Map();
    while (pos <= line.length) {
      const best = this.step(line, pos, stack, found);
      const outer = stack.length ? stack[stack.length - 1].name : null;
      if (!best) break;
      const { m, kind, rule } = best;
      push(pos, m.index, outer);
      let painted;
      if (kind === "end") {
        painted = Grammar.paint(m, outer, rule.endCaptures);
        stack.pop();
      } else {
        painted = Grammar.paint(m, rule.name, rule.captures);
        if (kind === "begin") stack.push(rule);
      }
      for (const [from, to, scope] of painted) push(from, to, scope);
      const end = m.index + m[0].length;
      if (end > m.index) {
        pos = end;
      } else {
        // An empty match moves on by one character, which keeps its scope.
        push(m.index, m.index + 1, outer);
        pos = m.index + 1;
      }
    }
    const rest = stack.length ? stack[stack.length - 1].name : null;
    push(pos, line.length, rest);
    return pieces;
  }

  // The innermost scope of every character of `text`, line by line (each line
  // one entry longer than its text, as the editors' test has it).
  scopes(text) {
    const stack = [];
    return text.split("\n").map((line) => {
      const chars = new Array(line.length + 1).fill(null);
      for (const [from, to, scope] of this.tokenizeLine(line, stack)) {
        for (let i = from; i < to; i++) chars[i] = scope;
      }
      chars[line.length] = stack.length ? stack[stack.length - 1].name : chars[line.length];
      return chars;
    });
  }
}

// The CodeMirror tag each scope is shown with: a tag of its own for the
// playground's theme, derived from the most specific of the standard tags
// below whose scope prefix it carries (with that entry's modifiers), so that
// any CodeMirror theme colours it sensibly too.
const STANDARD_TAGS = [
  ["comment", tags.lineComment],
  ["string", tags.string],
  ["constant.character.escape", tags.escape],
  ["constant.numeric", tags.number],
  ["constant.language", tags.atom],
  ["keyword.control.directive", tags.processingInstruction],
  ["keyword.control", tags.controlKeyword],
  ["keyword.other.statement", tags.definitionKeyword],
  ["keyword", tags.keyword],
  ["storage.modifier", tags.modifier],
  ["support.function", tags.variableName, (t) => tags.standard(tags.function(t))],
  ["variable.language", tags.variableName, tags.special],
  ["punctuation.section.parens", tags.paren],
  ["punctuation", tags.punctuation],
  ["meta", tags.meta],
];

function scopeTag(scope) {
  let best = null;
  for (const entry of STANDARD_TAGS) {
    const prefix = entry[0];
    if ((scope === prefix || scope.startsWith(prefix + ".")) && (!best || prefix.length > best[0].length)) {
      best = entry;
    }
  }
  const [, base, modify] = best || [null, tags.content];
  const own = Tag.define(base);
  return modify ? modify(own) : own;
}

// The CSS classes of a scope: one per prefix, as a TextMate theme's selector
// "keyword" also matches "keyword.other.statement.mlx". The language's own
// last component is left out.
export function scopeClasses(scope) {
  const parts = scope.split(".").filter((p, i, all) => !(i === all.length - 1 && p === "mlx"));
  return parts.map((_, i) => "tm-" + parts.slice(0, i + 1).join("-")).join(" ");
}

const tokenName = (scope) => "tm_" + scope.replace(/[^a-zA-Z0-9]/g, "_");

// The language and its highlighting for CodeMirror, from the grammar.
export function textmateLanguage(json) {
  const grammar = new Grammar(json);
  const tokenTable = {};
  const styles = [];
  for (const scope of grammar.scopeNames()) {
    const tag = scopeTag(scope);
    tokenTable[tokenName(scope)] = tag;
    styles.push({ tag, class: scopeClasses(scope) });
  }
  const language = StreamLanguage.define({
    name: json.name,
    startState: () => ({ stack: [], pending: [] }),
    copyState: (s) => ({ stack: s.stack.slice(), pending: s.pending.map((p) => p.slice()) }),
    token(stream, state) {
      // A line is tokenized whole when the stream enters it; its pieces are
      // handed out one per call.
      if (stream.sol() || !state.pending.length) {
        if (stream.sol()) state.pending = grammar.tokenizeLine(stream.string, state.stack, stream.pos);
        if (!state.pending.length) {
          stream.skipToEnd();
          return null;
        }
      }
      const [, to, scope] = state.pending.shift();
      stream.pos = Math.max(to, stream.pos + 1);
      return scope ? tokenName(scope) : null;
    },
    languageData: { commentTokens: { line: ";" } },
    tokenTable,
  });
  return { grammar, language, highlighting: syntaxHighlighting(HighlightStyle.define(styles)) };
}

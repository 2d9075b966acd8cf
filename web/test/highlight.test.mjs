// The playground colours a source as the other editors scope it: its
// tokenizer, run from editors/textmate/mlx.tmLanguage.json, gives every
// character of every example and of the editors' corner cases the innermost
// scope that the editors' own TextMate tokenizer (tests/editors) gives it.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { readFileSync, readdirSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { Grammar, scopeClasses } from "../src/textmate.js";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const grammarJson = JSON.parse(readFileSync(join(root, "editors/textmate/mlx.tmLanguage.json"), "utf8"));

// The editors' tokenizer, run over the sources given on its standard input.
function editorScopes(sources) {
  const script = `
import json, sys
sys.path.insert(0, ${JSON.stringify(join(root, "tests/editors"))})
import check_highlighting as c
grammar = json.load(open(${JSON.stringify(join(root, "editors/textmate/mlx.tmLanguage.json"))}))
engine = c.TextMate(grammar)
print(json.dumps({"corners": c.CORNERS, "scopes": [engine.scopes(s) for s in json.load(sys.stdin)]}))
`;
  return JSON.parse(execFileSync("python3", ["-c", script], { input: JSON.stringify(sources), maxBuffer: 1 << 28 }));
}

function sources() {
  const list = [];
  const walk = (dir) => {
    for (const name of readdirSync(dir, { withFileTypes: true })) {
      const path = join(dir, name.name);
      if (name.isDirectory()) walk(path);
      else if (name.name.endsWith(".mlx")) list.push([path, readFileSync(path, "utf8")]);
    }
  };
  for (const dir of ["examples", "lib"]) {
    try {
      walk(join(root, dir));
    } catch {
      // a folder this checkout does not have
    }
  }
  return list;
}

test("every character gets the scope the editors give it", () => {
  const files = sources();
  const corners = editorScopes([]).corners;
  files.push(["the editors' corner cases", corners]);
  // Strings across lines, an escape at a line's end, an unclosed string.
  files.push(["strings", '(define s "one\n two \\\\" three\n" x "\\"\n(print "open\n@inc.mlx\n']);
  const want = editorScopes(files.map(([, text]) => text)).scopes;
  const grammar = new Grammar(grammarJson);
  files.forEach(([name, text], i) => {
    const got = grammar.scopes(text);
    got.forEach((line, l) =>
      line.forEach((scope, c) => {
        if (scope !== want[i][l][c]) {
          assert.fail(`${name}:${l + 1}:${c + 1}: the playground gives ${scope}, the editors ${want[i][l][c]}`);
        }
      }),
    );
  });
});

test("a scope's classes follow its prefixes, as a TextMate theme selects", () => {
  assert.equal(scopeClasses("keyword.other.statement.mlx"), "tm-keyword tm-keyword-other tm-keyword-other-statement");
  assert.equal(scopeClasses("comment.line.semicolon.mlx"), "tm-comment tm-comment-line tm-comment-line-semicolon");
});

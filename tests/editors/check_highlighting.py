#!/usr/bin/env python3
"""The editor support highlights the tour game (tests/fixtures/tour.mlx) as the language is.

usage: check_highlighting.py vim|textmate SOURCE_DIR WORK_DIR

vim:      loads editors/vim headless (vim -Nu NONE -es), opens the files and
          asks synIDattr(synID(line, col, 1), "name") at each checked token.
          Exits 77 (skipped) when vim is not installed.
textmate: runs editors/textmate/mlx.tmLanguage.json through the small
          TextMate tokenizer below (match, begin/end, captures, include) and
          takes the innermost scope at each checked token.

Both are checked against one table of cases: the token (found by its first
occurrence in the file, inside the given context) and the highlighting group
and scope it must get. None means plain text.
"""

import json
import pathlib
import re
import shutil
import subprocess
import sys

# An extra source for the corners the tour game does not show.
CORNERS = r'''@rooms.mlx
 @not-an-include
(define odd foo;bar "a;b" t-shirt 1.5 4a -12 +3 "say \"hi\"")
(object box (property weight 5)) ; a comment after code
(define (f &aux x) (setq x (| 1 2)) (print-number x))
(DEFINE upper NIL)
'''

# (file, context, token, vim group, TextMate scope)
CASES = [
    ("lighthouse", "; The Lighthouse", ";", "mlxComment", "comment.line.semicolon.mlx"),
    ("lighthouse", "(adventure lighthouse 1)", "adventure", "mlxStatement",
     "keyword.other.statement.mlx"),
    ("lighthouse", "(adventure lighthouse 1)", "lighthouse", None, None),
    ("lighthouse", "(adventure lighthouse 1)", "1", "mlxNumber",
     "constant.numeric.integer.decimal.mlx"),
    ("lighthouse", "(synonym north n)", "synonym", "mlxStatement", "keyword.other.statement.mlx"),
    ("lighthouse", '"You stand at', "stand", "mlxString", "string.quoted.double.mlx"),
    ("lighthouse", r"lighthouse.\nWaves", r"\n", "mlxEscape", "constant.character.escape.mlx"),
    ("lighthouse", "(class-property kind 1)", "class-property", "mlxClause",
     "keyword.other.clause.mlx"),
    ("lighthouse", "(method (describe &aux item)", "&aux", "mlxModifier", "storage.modifier.mlx"),
    ("lighthouse", "(send-super describe)", "send-super", "mlxSpecialForm", "keyword.control.mlx"),
    ("lighthouse", "(print-noun item)", "print-noun", "mlxBuiltin",
     "support.function.builtin.mlx"),
    ("lighthouse", "(getp self description)", "self", "mlxPredefined", "variable.language.mlx"),
    ("lighthouse", "((= $actor parrot)", "$actor", "mlxPredefined", "variable.language.mlx"),
    ("lighthouse", "(property capacity 3 open nil)", "nil", "mlxConstant",
     "constant.language.mlx"),
    ("lighthouse", "up lamp-room))", "lamp-room", None, None),
    ("lighthouse", "(- score old)", "-", "mlxBuiltin", "support.function.builtin.mlx"),
    ("lighthouse", "(% moves 50)", "%", "mlxBuiltin", "support.function.builtin.mlx"),
    ("lighthouse", "(direct-object required)", "required", "mlxModifier",
     "storage.modifier.mlx"),
    ("lighthouse", "(direct-object required)", "direct-object", "mlxClause",
     "keyword.other.clause.mlx"),
    ("lighthouse", "(t (setp", "t", "mlxConstant", "constant.language.mlx"),
    ("lighthouse", "(init", "init", "mlxStatement", "keyword.other.statement.mlx"),
    ("corners", "@rooms.mlx", "rooms", "mlxInclude", "string.unquoted.include.mlx"),
    ("corners", " @not-an-include", "not", None, None),
    ("corners", "foo;bar", "bar", None, None),
    ("corners", '"a;b"', "b", "mlxString", "string.quoted.double.mlx"),
    ("corners", "t-shirt", "shirt", None, None),
    ("corners", "1.5", "5", None, None),
    ("corners", "4a", "4", None, None),
    ("corners", "-12", "-", "mlxNumber", "constant.numeric.integer.decimal.mlx"),
    ("corners", "+3", "3", "mlxNumber", "constant.numeric.integer.decimal.mlx"),
    ("corners", r'\"hi', "hi", "mlxString", "string.quoted.double.mlx"),
    ("corners", r'\"")', ")", None, "punctuation.section.parens.mlx"),
    ("corners", "; a comment after code", "comment", "mlxComment", "comment.line.semicolon.mlx"),
    ("corners", "(| 1 2)", "|", "mlxBuiltin", "support.function.builtin.mlx"),
    ("corners", "(DEFINE upper NIL)", "DEFINE", "mlxStatement", "keyword.other.statement.mlx"),
    ("corners", "(DEFINE upper NIL)", "NIL", "mlxConstant", "constant.language.mlx"),
]


def positions(files):
    """(file, 1-based line, 1-based column) of each case's token."""
    result = []
    for name, context, token, *_ in CASES:
        text = files[name]
        if context not in text or token not in context:
            raise SystemExit(f"no {token!r} in {context!r} in {name}.mlx")
        at = text.index(context) + context.index(token)
        line = text.count("\n", 0, at) + 1
        column = at - (text.rfind("\n", 0, at) + 1) + 1
        result.append((name, line, column))
    return result


def vim_groups(root, work, paths, where):
    script = [f"set rtp^={root / 'editors' / 'vim'}", "filetype on", "syntax on",
              "let out = []"]
    for file in sorted({name for name, _, _ in where}):
        # One edit per file: asking again after re-editing the same file can
        # give stale answers.
        script.append(f"edit {paths[file]}")
        for name, line, column in where:
            if name == file:
                script.append(f"let out += [&filetype . ' ' . synIDattr(synID({line}, {column}, "
                              f"1), 'name')]")
    result = work / "vim.out"
    script += [f"call writefile(out, '{result}')", "qall!"]
    (work / "check.vim").write_text("\n".join(script) + "\n")
    subprocess.run(["vim", "-Nu", "NONE", "-i", "NONE", "-es", "-S", str(work / "check.vim")],
                   check=False, timeout=60, stdin=subprocess.DEVNULL)
    lines = iter(result.read_text().splitlines())
    answers = {}
    for file in sorted({name for name, _, _ in where}):
        for i, (name, _, _) in enumerate(where):
            if name == file:
                answers[i] = next(lines)
    if any(not line.startswith("mlx ") for line in answers.values()):
        raise SystemExit("the .mlx files were not detected as filetype mlx")
    return [answers[i][4:] or None for i in range(len(where))]


class TextMate:
    """Just enough of a TextMate tokenizer for a grammar of match and
    begin/end rules with captures and includes."""

    def __init__(self, grammar):
        self.grammar = grammar

    def resolve(self, patterns):
        out = []
        for p in patterns:
            if "include" in p:
                out += self.resolve([self.grammar["repository"][p["include"][1:]]])
            elif "patterns" in p and "begin" not in p:
                out += self.resolve(p["patterns"])
            else:
                out.append(p)
        return out

    def scopes(self, text):
        """The innermost scope of every character, per line."""
        result, stack = [], []  # stack of open begin/end rules
        for line in text.split("\n"):
            chars = [None] * (len(line) + 1)
            pos = 0
            while pos <= len(line):
                rule = stack[-1] if stack else None
                candidates = self.resolve(rule.get("patterns", []) if rule
                                          else self.grammar["patterns"])
                best = None
                if rule:
                    m = re.compile(rule["end"]).search(line, pos)
                    if m:
                        best = (m.start(), 0, "end", rule, m)
                for order, p in enumerate(candidates, 1):
                    m = re.compile(p.get("match") or p["begin"]).search(line, pos)
                    if m and (best is None or (m.start(), order) < best[:2]):
                        best = (m.start(), order, "begin" if "begin" in p else "match", p, m)
                if best is None:
                    break
                start, _, kind, p, m = best
                outer = rule.get("name") if rule else None
                for i in range(pos, start):
                    chars[i] = outer
                if kind == "end":
                    self.paint(chars, m, outer, rule.get("endCaptures", {}))
                    stack.pop()
                elif kind == "begin":
                    self.paint(chars, m, p.get("name"), p.get("beginCaptures", {}))
                    stack.append(p)
                else:
                    self.paint(chars, m, p.get("name"), p.get("captures", {}))
                pos = m.end() if m.end() > start else start + 1
            # No rule matches the rest of the line: it keeps the open scope.
            rule = stack[-1] if stack else None
            for i in range(pos, len(line) + 1):
                chars[i] = rule.get("name") if rule else None
            result.append(chars)
        return result

    @staticmethod
    def paint(chars, m, name, captures):
        for i in range(m.start(), m.end()):
            chars[i] = name
        for group, capture in captures.items():
            g = int(group)
            if m.group(g) is not None:
                for i in range(m.start(g), m.end(g)):
                    chars[i] = capture.get("name", name)


def main():
    mode, root, work = sys.argv[1], pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])
    work.mkdir(parents=True, exist_ok=True)
    paths = {"lighthouse": root / "tests" / "fixtures" / "tour.mlx", "corners": work / "corners.mlx"}
    paths["corners"].write_text(CORNERS)
    files = {name: path.read_text() for name, path in paths.items()}
    where = positions(files)

    if mode == "vim":
        if not shutil.which("vim"):
            print("vim is not installed: skipped")
            return 77
        got = vim_groups(root, work, paths, where)
        want = [case[3] for case in CASES]
    else:
        grammar = json.loads((root / "editors" / "textmate" / "mlx.tmLanguage.json").read_text())
        engine = TextMate(grammar)
        scoped = {name: engine.scopes(text) for name, text in files.items()}
        got = [scoped[name][line - 1][column - 1] for name, line, column in where]
        want = [case[4] for case in CASES]

    failures = 0
    for case, (name, line, column), g, w in zip(CASES, where, got, want):
        if g != w:
            failures += 1
            print(f"FAIL {name}.mlx:{line}:{column} {case[2]!r}: got {g}, want {w}")
    print(f"{len(CASES) - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The editors' grammars and docs/language.md against source/language.h.

  check_language_words.py WORDS_PROGRAM SOURCE_DIR

WORDS_PROGRAM prints the header's lists as JSON. Vim's syntax file and the
TextMate grammar must highlight exactly those words, each in the group of its
kind (a word that is both a statement and a clause, like `property`, is
highlighted once, as a statement), and docs/language.md must show every word
in code.
"""

import json
import re
import subprocess
import sys


def vim_groups(path):
    groups = {}
    for line in open(path, encoding="utf-8"):
        m = re.match(r"syntax keyword (\w+) (.*)$", line.strip())
        if m:
            groups.setdefault(m.group(1), set()).update(m.group(2).split())
        elif re.match(r"syntax match mlxBuiltin /.*\|.*/", line.strip()):
            groups.setdefault("mlxBuiltin", set()).add("|")
    return groups


def textmate_groups(path):
    grammar = json.load(open(path, encoding="utf-8"))
    groups = {}
    for pattern in grammar["repository"]["keywords"]["patterns"]:
        m = re.search(r"\(\?i:(.*)\)\(\?=", pattern["match"])
        alternatives = re.split(r"(?<!\\)\|", m.group(1))  # at each unescaped "|"
        groups[pattern["name"]] = {re.sub(r"\\(.)", r"\1", w) for w in alternatives}
    return groups


def main(argv):
    words = json.loads(subprocess.run([argv[1]], check=True, capture_output=True,
                                      text=True).stdout)
    root = argv[2]
    statements = set(words["statements"])
    clauses = (set(words["object_clauses"]) | set(words["action_clauses"])
               | set(words["default_clauses"])) - statements
    expected = {
        "statement": statements,
        "clause": clauses,
        "modifier": set(words["modes"]) | {"&aux"},
        "special form": set(words["special_forms"]),
        "built-in": {w for w in words["builtins"]},
        "constant": set(words["constants"]),
        "predefined": set(words["predefined_variables"]) | {"self"},
    }
    vim = vim_groups(root + "/editors/vim/syntax/mlx.vim")
    textmate = textmate_groups(root + "/editors/textmate/mlx.tmLanguage.json")
    vim_names = {"statement": "mlxStatement", "clause": "mlxClause", "modifier": "mlxModifier",
                 "special form": "mlxSpecialForm", "built-in": "mlxBuiltin",
                 "constant": "mlxConstant", "predefined": "mlxPredefined"}
    textmate_names = {"statement": "keyword.other.statement.mlx",
                      "clause": "keyword.other.clause.mlx", "modifier": "storage.modifier.mlx",
                      "special form": "keyword.control.mlx",
                      "built-in": "support.function.builtin.mlx",
                      "constant": "constant.language.mlx", "predefined": "variable.language.mlx"}
    failures = []
    for kind, want in expected.items():
        for editor, groups, name in (("vim", vim, vim_names[kind]),
                                     ("textmate", textmate, textmate_names[kind])):
            got = groups.get(name, set())
            if got != want:
                failures.append("%s %s words: missing %s, extra %s" % (
                    editor, kind, sorted(want - got), sorted(got - want)))
    doc = open(root + "/docs/language.md", encoding="utf-8").read().replace("\\|", "|")
    every = set().union(*expected.values())
    for word in sorted(every):
        if not re.search(r"`\(?" + re.escape(word) + r"[ )`]", doc):
            failures.append("docs/language.md never shows `%s`" % word)
    for f in failures:
        print("FAIL " + f)
    print("%d words of %d kinds against two grammars and docs/language.md: %d failures" % (
        len(every), len(expected), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

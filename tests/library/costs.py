#!/usr/bin/env python3
"""docs/library.md's "What it costs" against the compiler: the library alone
(a game that is the include line) and the examples are compiled by morlixc,
and every figure the section gives is computed from morlixc's closing
statistics. A figure that differs fails the test, which prints the text the
document should hold in its place.

usage: costs.py MORLIXC MORLIXDUMP PROJECT_ROOT WORKDIR [--write]

With --write it puts the compiler's figures into the document instead.
"""

import pathlib
import re
import subprocess
import sys
import textwrap

OBJECTS, ACTIONS, WORDS, SPACE = 500, 200, 500, 16384


def compile_game(morlixc, root, source, out):
    # morlixc opens include files relative to the directory it runs in.
    run = subprocess.run([morlixc, str(source), str(out)], cwd=root, capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"{source}: morlixc failed:\n{run.stdout}{run.stderr}")
    stats = {k: int(v) for k, v in re.findall(r"^\[ (\w[\w ]*?): +(\d+) \]$", run.stdout, re.M)}
    stats["action lines"] = len(re.findall(r"^\[ action: ", run.stdout, re.M))
    stats["function lines"] = len(re.findall(r"^\[ (?:function|method): ", run.stdout, re.M))
    # Routines are numbered as they are defined: the names in that order.
    stats["routines"] = re.findall(r"^\[ (?:action|function|method): (\S+) \]$", run.stdout, re.M)
    return stats


def percent(n):
    return f"{round(100 * n / SPACE)}%"


def library_rows(s):
    data = s["data"] + s["dictionary"]
    return [
        f"| objects | {s['objects']} | {OBJECTS} | {OBJECTS - s['objects']} |",
        f"| actions, functions and methods | {s['actions']} ({s['action lines']} actions, "
        f"{s['function lines']} functions) | {ACTIONS} | {ACTIONS - s['actions']} |",
        f"| vocabulary words | {s['words']} | {WORDS} | {WORDS - s['words']} |",
        f"| code | {s['code']} bytes | {SPACE} | {SPACE - s['code']} bytes "
        f"({percent(SPACE - s['code'])}) |",
        f"| data space: records and word lists, and the dictionary | {s['data']} + "
        f"{s['dictionary']} = {data} bytes | {SPACE} | {SPACE - data} bytes "
        f"({percent(SPACE - data)}) |",
        f"| text | {s['text']} bytes | 262140 | nearly all |",
        # Six variables are every program's own ($actor ... $ocount).
        f"| variables | {s['variables'] - 6} of its own",
    ]


def manor_text(s):
    data = s["data"] + s["dictionary"]
    return (f"compiles to {s['objects']} objects, {s['actions']} actions, {s['code']} bytes of "
            f"code and {s['data']} + {s['dictionary']} bytes of data space: it leaves "
            f"{OBJECTS - s['objects']} objects, {ACTIONS - s['actions']} actions, "
            f"{SPACE - s['code']} bytes of code ({percent(SPACE - s['code'])}) and "
            f"{SPACE - data} bytes of data space ({percent(SPACE - data)})")


def lighthouse_text(s):
    data = s["data"] + s["dictionary"]
    return (f"compiles to {s['objects']} objects, {s['actions']} actions "
            f"({ACTIONS - s['actions']} left), {s['code']} bytes of code "
            f"({SPACE - s['code']} left) and {s['data']} + {s['dictionary']} bytes of data "
            f"space ({SPACE - data} left)")


def scope_section(library, morlixdump, data, stats):
    # The section of the library from its "scope, questions" heading to the
    # turn cycle: how many functions it defines, and the bytes of their code,
    # which runs from the first of them to the init handler compiled after.
    text = library.read_text(encoding="utf-8")
    start = text.index("; ==== scope, questions")
    end = text.index("; ---- the turn cycle", start)
    names = re.findall(r"^\(define \((\S+)", text[start:end], re.M)
    dump = subprocess.run([morlixdump, "--section", "actions", "--section", "handlers", str(data)],
                          capture_output=True, text=True, check=True).stdout
    code = {int(n): int(c) for n, c in re.findall(r"^\w+ (\d+) .*\bcode (\d+)$", dump, re.M)}
    init = int(re.search(r"^init +code (\d+)$", dump, re.M).group(1))
    first = code[stats["routines"].index(names[0]) + 1]
    return f"take {len(names)} functions and {init - first} bytes of code of these"


def rewrap(text, sentences):
    # The paragraphs that hold a sentence written in, filled to the
    # document's width again.
    paragraphs = text.split("\n\n")
    for k, p in enumerate(paragraphs):
        flat = " ".join(p.split())
        if any(e in flat for e in sentences) and max(map(len, p.splitlines())) > 95:
            paragraphs[k] = textwrap.fill(flat, width=95, break_long_words=False,
                                          break_on_hyphens=False)
    return "\n\n".join(paragraphs)


def pattern(expected):
    # The same sentence with any figures, to find the one the document holds.
    parts = re.split(r"\d+", expected)
    return r"\d+".join(re.escape(p) for p in parts)


def main():
    morlixc, morlixdump = sys.argv[1], sys.argv[2]
    root, work = pathlib.Path(sys.argv[3]), pathlib.Path(sys.argv[4])
    write = sys.argv[5:] == ["--write"]
    work.mkdir(parents=True, exist_ok=True)
    empty = work / "empty.mlx"
    empty.write_text("(adventure empty 1)\n@lib/morlix.mlx\n", encoding="utf-8")
    library = compile_game(morlixc, root, work / "empty", work / "empty")
    manor = compile_game(morlixc, root, root / "examples/manor", work / "manor")
    lighthouse = compile_game(morlixc, root, root / "examples/lighthouse", work / "lighthouse")

    document = root / "docs/library.md"
    original = document.read_text(encoding="utf-8")
    # Sentences run over lines in the document: compare with the line breaks as blanks.
    text = re.sub(r"\s*\n\s*", " ", original)
    expected = library_rows(library) + [
        manor_text(manor),
        lighthouse_text(lighthouse),
        scope_section(root / "lib/morlix.mlx", morlixdump, work / "empty.dat", library),
    ]
    wrong = 0
    for e in expected:
        if e in text:
            continue
        wrong += 1
        found = re.search(pattern(e), text)
        if write and found:
            # The same words, each blank of the pattern free to be a line break.
            where = re.search(pattern(found.group(0)).replace(r"\ ", r"\s+"), original)
            if where:
                original = original[:where.start()] + e + original[where.end():]
                continue
        print(f"{document.name} says:   {found.group(0) if found else '(nothing of this shape)'}")
        print(f"it should say: {e}\n")
    if write:
        document.write_text(rewrap(original, [e for e in expected if not e.startswith("|")]),
                            encoding="utf-8")
        print(f"{document.name}: wrote the figures")
        return 0
    if wrong:
        print(f"{wrong} of the figures of \"What it costs\" differ: put the text above in "
              "their place in docs/library.md, or run this test's command with --write. The "
              "figures come from morlixc's closing statistics of the game that is the include "
              "line alone, examples/manor and examples/lighthouse, and morlixdump's code "
              "offsets of the first.")
        return 1
    print(f"{document.name}: the {len(expected)} cost figures hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())

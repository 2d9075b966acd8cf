#!/usr/bin/env python3
"""Vim's indentation (editors/vim) leaves a well-indented source as it is.

usage: check_indent.py SOURCE_DIR WORK_DIR

Each case is a source indented as its author would: every line's leading
blanks are removed, vim (headless, -Nu NONE -es) reindents the whole file
with gg=G, and the result must be the source again, with spaces only.
Exits 77 (skipped) when vim is not installed.
"""

import pathlib
import shutil
import subprocess
import sys

# Statements of a class the game defines, beside (object ...); parentheses
# inside strings and comments that must not count.
CLASSES = '''(object thing
  (property description "You see nothing." weight 1))
(thing lamp
  (noun lamp lantern)
  (property description "A brass lamp (unlit)." weight 2)
  (method (light &aux old)
    ; (not a form)
    (setq old (getp self lit))
    (if old
        (print "It is already lit.")
        (progn (setp self lit t)
               (print "Lit.")))))
(thing
  key
  (noun key))
(define north 1
        south 2)
(define (double n)
  (* n 2))
'''


def main():
    if not shutil.which("vim"):
        print("vim is not installed")
        return 77
    root = pathlib.Path(sys.argv[1])
    work = pathlib.Path(sys.argv[2])
    work.mkdir(parents=True, exist_ok=True)
    cases = {
        "lighthouse": (root / "tests" / "fixtures" / "tour.mlx").read_text(encoding="utf-8"),
        "classes": CLASSES,
    }
    failures = 0
    for name, text in cases.items():
        flat = work / f"{name}.mlx"
        flat.write_text("\n".join(line.lstrip() for line in text.split("\n")), encoding="utf-8")
        out = work / f"{name}.out.mlx"
        subprocess.run(
            ["vim", "-Nu", "NONE", "-i", "NONE", "-es",
             "-c", f"set runtimepath^={root / 'editors' / 'vim'}",
             "-c", "filetype plugin indent on", "-c", "syntax on",
             "-c", f"edit {flat}", "-c", "normal gg=G", "-c", f"write! {out}", "-c", "qa!"],
            check=False, timeout=60)
        got = out.read_text(encoding="utf-8")
        for number, (want, line) in enumerate(zip(text.split("\n"), got.split("\n")), 1):
            if want != line:
                print(f"{name}.mlx line {number}: expected {want!r}, vim gives {line!r}")
                failures += 1
                break
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

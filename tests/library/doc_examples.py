#!/usr/bin/env python3
"""The examples of a document on the library: every ```mlx block that is a
whole game (it has an adventure statement) is built by `morlix build -Werror`,
and the ```walkthrough block that follows one is played against it by
`morlixrun --test`, so the text the document shows is the text a player gets.

usage: doc_examples.py MORLIX MORLIXRUN DOCUMENT WORKDIR
"""

import pathlib
import subprocess
import sys


def blocks(path):
    found, info, text, start = [], None, [], 0
    for n, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if line.startswith("```"):
            if info is None:
                info, text, start = line[3:].strip(), [], n
            else:
                found.append((start, info, "\n".join(text) + "\n"))
                info = None
        elif info is not None:
            text.append(line)
    return found


def main():
    morlix, morlixrun, document, work = sys.argv[1:5]
    document, work = pathlib.Path(document), pathlib.Path(work)
    work.mkdir(parents=True, exist_ok=True)
    found = blocks(document)
    failures = played = 0
    for i, (line, info, text) in enumerate(found):
        if info != "mlx" or "(adventure " not in text:
            continue
        where = f"{document.name}:{line}"
        source, data = work / f"example{line}.mlx", work / f"example{line}.dat"
        source.write_text(text, encoding="utf-8")
        built = subprocess.run([morlix, "build", "-Werror", "-o", str(data), str(source)],
                               capture_output=True, text=True)
        if built.returncode != 0:
            print(f"{where}: the example does not build:\n{built.stdout}{built.stderr}")
            failures += 1
            continue
        if i + 1 < len(found) and found[i + 1][1] == "walkthrough":
            walk = work / f"example{line}.walk"
            walk.write_text(found[i + 1][2], encoding="utf-8")
            run = subprocess.run([morlixrun, "--test", str(walk), str(data)],
                                 capture_output=True, text=True)
            if run.returncode != 0:
                print(f"{where}: the walkthrough fails:\n{run.stdout}{run.stderr}")
                failures += 1
            played += 1
    print(f"{document.name}: {played} walkthroughs played, {failures} failed")
    return 1 if failures or played == 0 else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Every relative link in the README and the documents leads somewhere: the
file exists and, for a link with #anchor, the target has a heading with that
anchor (GitHub's rule: lower case, punctuation dropped, blanks to hyphens).

usage: check_links.py SOURCE_DIR
"""

import pathlib
import re
import sys


def anchors(path):
    found, in_code = set(), False
    for line in path.read_text(encoding="utf-8").splitlines():
        if line.startswith("```"):
            in_code = not in_code
        m = None if in_code else re.match(r"#+ (.*)", line)
        if m:
            text = re.sub(r"[^\w\- ]", "", m.group(1).strip().lower())
            found.add(text.replace(" ", "-"))
    return found


def main():
    root = pathlib.Path(sys.argv[1])
    documents = [root / "README.md", root / "editors" / "README.md"]
    documents += sorted((root / "docs").glob("*.md"))
    failures = 0
    for doc in documents:
        text = re.sub(r"```.*?```", "", doc.read_text(encoding="utf-8"), flags=re.S)
        for target in re.findall(r"\]\(([^)\s]+)\)", text):
            if re.match(r"[a-z]+:", target):
                continue
            file, _, anchor = target.partition("#")
            path = (doc.parent / file).resolve() if file else doc
            if not path.exists():
                print(f"{doc.relative_to(root)}: no such file: {target}")
                failures += 1
            elif anchor and path.suffix == ".md" and anchor not in anchors(path):
                print(f"{doc.relative_to(root)}: no heading for #{anchor} in {path.name}")
                failures += 1
    print(f"{len(documents)} documents checked, {failures} broken links")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""docs/architecture.md matches the tree: every folder under src/ and tools/
has a row in its table of layers, and no C++ file there includes a header of
a layer that its own layer does not build on, directly or through the layers
below.

usage: check_architecture.py SOURCE_DIR
"""

import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def layers(doc):
    """The table of layers: folder -> the folders it builds on."""
    text = doc.read_text(encoding="utf-8")
    section = text.split("## The layers", 1)[1].split("\n## ", 1)[0]
    table = {}
    for line in section.splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) != 3:
            continue
        folder = re.fullmatch(r"`((?:src|tools)/[\w.-]+)/`", cells[0])
        if folder:
            table[folder.group(1)] = re.findall(r"`((?:src|tools)/[\w.-]+)/`", cells[2])
    return table


def closure(table, folder):
    seen, todo = {folder}, [folder]
    while todo:
        for below in table.get(todo.pop(), []):
            if below not in seen:
                seen.add(below)
                todo.append(below)
    return seen


def layer_of_include(root, includer, name):
    """The folder (src/x or tools/x) that an #include "name" reaches, or None
    for a header outside the layers."""
    first = name.split("/", 1)[0]
    if "/" in name and (root / "src" / first).is_dir() and (root / "src" / name).exists():
        return f"src/{first}"
    if (includer.parent / name).exists():
        return "/".join(includer.parent.relative_to(root).parts[:2])
    for tool in sorted((root / "tools").glob("*")):
        if (tool / name).exists():
            return f"tools/{tool.name}"
    return None


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    table = layers(root / "docs" / "architecture.md")
    failures = []
    for top in ("src", "tools"):
        for folder in sorted(p for p in (root / top).iterdir() if p.is_dir()):
            key = f"{top}/{folder.name}"
            if key not in table:
                failures.append(f"{key}/ has no row in docs/architecture.md's table of layers")
    for key in table:
        for below in table[key]:
            if below not in table:
                failures.append(f"{key}/ builds on {below}/, which has no row of its own")
    for top in ("src", "tools"):
        for path in sorted((root / top).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            own = "/".join(path.relative_to(root).parts[:2])
            allowed = closure(table, own)
            for name in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
                target = layer_of_include(root, path, name)
                if target and target not in allowed:
                    failures.append(f"{path.relative_to(root)} includes \"{name}\": {own}/ does "
                                    f"not build on {target}/ (docs/architecture.md)")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

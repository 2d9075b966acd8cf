#!/usr/bin/env python3
"""The manual pages install with the binaries, format without warnings, and
morlixdump.1, morlixrun.1 and morlix.1 describe every option their program's
help shows (for morlix, that of `morlix help build`).

usage: check_man_pages.py BUILD_DIR SOURCE_DIR WORK_DIR [MORLIXDUMP [MORLIXRUN [MORLIX]]]
"""

import pathlib
import re
import shutil
import subprocess
import sys


def main():
    build, source, work = (pathlib.Path(a) for a in sys.argv[1:4])
    morlixdump = sys.argv[4] if len(sys.argv) > 4 else None
    morlixrun = sys.argv[5] if len(sys.argv) > 5 else None
    morlix = sys.argv[6] if len(sys.argv) > 6 else None
    # Each program with the command line that prints its options.
    programs = {name: command for name, command in (
        ("morlixdump", [morlixdump, "--help"] if morlixdump else None),
        ("morlixrun", [morlixrun, "--help"] if morlixrun else None),
        ("morlix", [morlix, "help", "build"] if morlix else None)) if command}
    pages = ["morlixc.1"] + [f"{name}.1" for name in programs]
    failures = []

    # cmake --install puts the pages beside the binaries.
    prefix = work / "prefix"
    shutil.rmtree(prefix, ignore_errors=True)
    subprocess.run(["cmake", "--install", str(build), "--prefix", str(prefix)], check=True,
                   stdout=subprocess.DEVNULL)
    for page in pages:
        installed = prefix / "share" / "man" / "man1" / page
        if not installed.is_file():
            failures.append(f"{page} is not installed in share/man/man1")
        elif installed.read_bytes() != (source / "docs" / "man" / page).read_bytes():
            failures.append(f"the installed {page} differs from docs/man/{page}")
    binaries = ["morlixc"] + list(programs)
    for binary in binaries:
        if not (prefix / "bin" / binary).is_file():
            failures.append(f"{binary} is not installed in bin")

    # groff, where it is installed, formats them without a warning.
    if shutil.which("groff"):
        for page in pages:
            run = subprocess.run(["groff", "-man", "-Tutf8", "-ww", "-z",
                                  str(source / "docs" / "man" / page)],
                                 capture_output=True, text=True)
            if run.returncode or run.stderr:
                failures.append(f"groff warns about {page}: {run.stderr.strip()}")
    else:
        print("groff not found: formatting not checked")

    # Every option of a program's help text is in its page.
    for name, command in programs.items():
        run = subprocess.run(command, capture_output=True, text=True)
        options = set(re.findall(r"(?<![\w-])(--?[a-z][a-z0-9-]*)", run.stdout + run.stderr))
        page = (source / "docs" / "man" / f"{name}.1").read_text(encoding="utf-8")
        page = page.replace("\\-", "-")
        if not options:
            failures.append(f"{name} --help shows no options")
        for option in sorted(options):
            if not re.search(rf"(?<![\w-]){re.escape(option)}(?![\w-])", page):
                failures.append(f"{name}.1 does not describe {option}")

    for failure in failures:
        print("FAIL", failure)
    print(f"{len(pages)} pages checked" if not failures else f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Differential test of a morlixc binary against the reference model.

  python3 diff_test.py BINARY N --generator GEN [--start S] [--jobs J] [--show K] [--keep DIR]
  python3 diff_test.py BINARY 0 --directed                  (the hand-written cases)
  python3 diff_test.py BINARY N --sweep BASE --generator GEN (cut/drop/stray variants)

The programs come from the fuzzer's generator (fuzz/program_generator.cpp),
through GEN, the morlix_generate_programs program built beside the tests, so
that one generator serves the fuzzer and this comparison; the hand-written
cases are in corner_cases.py.

For each seed S..S+N-1 a program is generated into a temporary directory,
the binary is run there (cwd = that directory, the generated command line),
the model is run on the same files, and console output, exit status and every
file written are compared. Mismatches are reported with the first differing
console line and the first differing byte of each data file, named by the
region of the data file it falls in. The first K mismatching programs are
printed whole. A summary groups the mismatching seeds at the end.
"""

import argparse
import multiprocessing
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import corner_cases  # noqa: E402
from programs import generated  # noqa: E402
from datafile_header import field_at, regions, unscramble  # noqa: E402
import morlix_model  # noqa: E402


def where(dat, pos):
    for start, end, name, base in regions(dat):
        if start <= pos < end:
            extra = ""
            if name == "header":
                extra = " (field %s)" % field_at(pos)
            return "%s, offset %d%s" % (name, pos - base, extra)
    return "past the end of the expected image"


def byte_diff(name, want, got):
    lines = []
    n = min(len(want), len(got))
    first = next((i for i in range(n) if want[i] != got[i]), n)
    lines.append("  %s: model %d bytes, binary %d bytes; first difference at byte %d (%s)"
                 % (name, len(want), len(got), first, where(want, first)))
    lo = max(0, first - 8)
    hi = first + 8
    lines.append("    model : %s" % " ".join("%02x" % b for b in want[lo:hi]))
    lines.append("    binary: %s" % " ".join("%02x" % b for b in got[lo:hi]))
    if first >= 512 or first < 62:
        lines.append("    model  (unscrambled): %s" % " ".join("%d" % unscramble(b) for b in want[lo:hi]))
        lines.append("    binary (unscrambled): %s" % " ".join("%d" % unscramble(b) for b in got[lo:hi]))
    return lines, where(want, first).split(",")[0]


def console_diff(want, got):
    wl = want.split(b"\n")
    gl = got.split(b"\n")
    i = next((i for i in range(min(len(wl), len(gl))) if wl[i] != gl[i]), min(len(wl), len(gl)))
    w = wl[i] if i < len(wl) else b"<end>"
    g = gl[i] if i < len(gl) else b"<end>"
    ctx = [b"    " + line for line in wl[max(0, i - 3):i]]
    lines = ["  console differs at line %d:" % (i + 1)]
    lines += [c.decode("latin-1") for c in ctx]
    lines.append("    model : %r" % w)
    lines.append("    binary: %r" % g)
    # numbers are blanked in the signature, so that one cause groups together
    return lines, (re.sub(rb"\d+", b"#", w[:60]), re.sub(rb"\d+", b"#", g[:60]))


# A token of the language, or the blanks and comments between tokens.
TOKEN = re.compile(rb'"(?:\\.|[^"\\])*"?|[()]|[^\s()";]+|;[^\n]*|\s+')


def sweep_variants(files, limit=400):
    """Variants of one clean program: cut after each token of its main file,
    each token dropped, and a stray token put in front of each token."""
    main = files["game.mlx"]
    pieces = TOKEN.findall(main)
    at = [i for i, p in enumerate(pieces) if not p.isspace() and not p.startswith(b";")]
    step = max(1, len(at) // limit)
    variants = []
    for n, i in enumerate(at[::step]):
        stray = [b"(", b")", b"7", b'"s"', b"zz"][n % 5]
        for label, new in (("cut", pieces[:i]), ("drop", pieces[:i] + pieces[i + 1:]),
                           ("stray", pieces[:i] + [stray, b" "] + pieces[i:])):
            mangled = dict(files)
            mangled["game.mlx"] = b"".join(new)
            variants.append(("%s %d" % (label, i), mangled))
    return variants


def run_seed(args):
    binary, (seed, files, argv), keep = args
    want_console, want_outputs, want_status = morlix_model.compile(files, argv)
    tmp = tempfile.mkdtemp(prefix="morlix_")
    try:
        for name, data in files.items():
            with open(os.path.join(tmp, name), "wb") as f:
                f.write(data)
        try:
            proc = subprocess.run([binary] + argv, cwd=tmp, capture_output=True, timeout=20)
            got_console, got_status = proc.stdout, proc.returncode
        except subprocess.TimeoutExpired:
            got_console, got_status = b"<timeout>", -999
        got_outputs = {}
        for name in os.listdir(tmp):
            if name not in files:
                with open(os.path.join(tmp, name), "rb") as f:
                    got_outputs[name] = f.read()
        report = []
        signature = []
        if want_console != got_console:
            lines, sig = console_diff(want_console, got_console)
            report += lines
            signature.append(("console",) + sig)
        if want_status != got_status:
            report.append("  exit status: model %d, binary %d" % (want_status, got_status))
            signature.append(("status", want_status, got_status))
        for name in sorted(set(want_outputs) | set(got_outputs)):
            w = want_outputs.get(name)
            g = got_outputs.get(name)
            if w == g:
                continue
            if w is None or g is None:
                report.append("  file %s: %s" % (name, "only the binary wrote it" if w is None else "the binary did not write it"))
                signature.append(("file", name, w is None))
                continue
            lines, region = byte_diff(name, w, g)
            report += lines
            signature.append(("bytes", region))
        if report and keep:
            dest = os.path.join(keep, seed.replace(" ", "_"))
            shutil.rmtree(dest, ignore_errors=True)
            shutil.copytree(tmp, dest)
        return seed, argv, files, report, tuple(signature)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("binary")
    ap.add_argument("n", type=int)
    ap.add_argument("--start", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) - 1))
    ap.add_argument("--show", type=int, default=1, help="mismatching programs printed whole")
    ap.add_argument("--keep", help="copy mismatching cases into this directory")
    ap.add_argument("--directed", action="store_true", help="run the hand-written cases instead (N is ignored)")
    ap.add_argument("--generator", help="the morlix_generate_programs program")
    ap.add_argument("--sweep", type=int, metavar="BASE",
                    help="run cut/drop/stray variants of the programs of seeds BASE..BASE+N-1")
    a = ap.parse_args()
    binary = os.path.abspath(a.binary)
    if a.directed:
        keys = corner_cases.directed_cases()
    elif not a.generator:
        ap.error("random and swept programs need --generator")
    elif a.sweep is not None:
        keys = [("sweep %d %s" % (a.sweep + k, label), files, ["game"])
                for k, program in enumerate(generated(a.generator, a.sweep, a.n, clean=True))
                for label, files in sweep_variants(program)]
    else:
        # Now and then another command line: an output name, one argument
        # too many.
        argvs = [["game"]] * 18 + [["game", "out"], ["game", "out", "extra"]]
        keys = [("seed %d" % (a.start + k), files, argvs[(a.start + k) % len(argvs)])
                for k, files in enumerate(generated(a.generator, a.start, a.n))]
    seeds = keys
    mismatches = []
    shown = 0
    with multiprocessing.Pool(a.jobs) as pool:
        for seed, argv, files, report, sig in pool.imap(run_seed, [(binary, s, a.keep) for s in keys], chunksize=16):
            if not report:
                continue
            mismatches.append((seed, sig))
            print("=== %s: mismatch (argv %s)" % (seed, " ".join(argv)))
            if shown < a.show:
                shown += 1
                for name in sorted(files):
                    print("--- %s ---" % name)
                    text = files[name]
                    if len(text) > 6000:
                        text = text[:6000] + b"\n... (%d bytes in all)\n" % len(files[name])
                    print(text.decode("latin-1"))
                print("---")
            print("\n".join(report))
            sys.stdout.flush()
    print()
    print("%d cases, %d passed, %d failed" % (len(seeds), len(seeds) - len(mismatches), len(mismatches)))
    groups = {}
    for seed, sig in mismatches:
        groups.setdefault(sig, []).append(seed)
    for sig, ss in sorted(groups.items(), key=lambda kv: -len(kv[1])):
        print("  %4d x %s  cases: %s" % (len(ss), sig, ", ".join(ss[:8]) + (" ..." if len(ss) > 8 else "")))
    return 1 if mismatches else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Where users wait: morlixrun's start and `morlix build` beside references
timed in the same rounds (bench/rounds.py: rounds interleaved, least CPU time).

Start: morlixrun on the manor example (built by `morlix build`, so its symbol
file is beside it) and on the largest game, with no input, so that each plays
its opening and ends; beside them a peer, dfrotz (Debian's frotz) on a small
Inform 6 game of ours (bench/peer/peer.inf, compiled here by inform6 on the
Debian library), which plays its opening and ends the same way; `lua5.4 -e ''`
(another small interpreter's start) and `true` (a process's floor). Build:
`morlix build` of the largest game, with and without its symbol file, against
morlixc on the same source. Prints each CPU time and the ratios; the aims are
morlix build at most twice morlixc, and morlixrun's start at most the peer's.
Without dfrotz, inform6 or the library the peer is left out, with a note.

usage: startup.py BUILD_DIR [--lua lua5.4] [--dfrotz dfrotz] [--inform6 inform6]
                  [--inform-library DIR] [--rounds N] [--json FILE] [--check]

--check fails when a ratio passes a wide margin over its aim (the build over
12 times morlixc, manor's start over 8 times lua's): a guard against a
regression of several times, which a loaded machine cannot fake. It judges
no absolute time, and never the peer, which it does not need.
"""

import argparse
import pathlib
import shutil
import sys
import tempfile

from rounds import finish, interleaved, measured
import generate

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("--lua", default="lua5.4")
    parser.add_argument("--dfrotz", default="dfrotz")
    parser.add_argument("--inform6", default="inform6")
    parser.add_argument("--inform-library", default="/usr/share/inform6/library")
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--json")
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()
    build = pathlib.Path(args.build_dir).resolve()
    morlix, morlixc, morlixrun = (str(build / p) for p in ("morlix", "morlixc", "morlixrun"))
    lua = shutil.which(args.lua)
    # Debian installs dfrotz in /usr/games, which a root shell's PATH lacks.
    dfrotz = shutil.which(args.dfrotz) or shutil.which(args.dfrotz, path="/usr/games")
    inform6 = shutil.which(args.inform6)
    peer = dfrotz and inform6 and (pathlib.Path(args.inform_library) / "Parser.h").exists()

    results = {"rounds": args.rounds}
    failures = []
    with tempfile.TemporaryDirectory() as work:
        work = pathlib.Path(work)
        shutil.copy(ROOT / "examples" / "manor.mlx", work)
        generate.largest_game(str(work))
        for source in ("manor", "largest"):
            _, _, out = measured([morlix, "build", f"{source}.mlx"], cwd=work)
            if "wrote" not in out:
                raise SystemExit(f"morlix build {source}.mlx: {out}")
        if peer:
            shutil.copy(HERE / "peer" / "peer.inf", work)
            measured([inform6, f"+{args.inform_library}", "peer.inf"], cwd=work)

        # Every start reads its input from /dev/null: an empty pipe would make
        # a process that reaches its first read before the pipe is closed
        # wait there, and the wake-up costs it CPU time (0.15 ms, measured),
        # which would count against the faster one.
        start = {
            "morlixrun manor (with .sym)": ([morlixrun, "manor.dat"], None),
            "morlixrun largest": ([morlixrun, "largest.dat"], None),
            "true": (["true"], None),
        }
        if peer:
            start["dfrotz peer"] = ([dfrotz, "-q", "peer.z5"], None)
        if lua:
            start["lua -e ''"] = ([lua, "-e", ""], None)
        built = {
            "morlixc largest": ([morlixc, "largest", "c-largest"], None),
            "morlix build largest": ([morlix, "build", "largest.mlx", "-o", "b-largest.dat"], None),
            "morlix build --no-symbols": (
                [morlix, "build", "--no-symbols", "largest.mlx", "-o", "n-largest.dat"], None),
        }
        # The starts in rounds of their own: after a build, whose memory
        # evicts the caches, the next process would start colder than the rest.
        times = {**interleaved(start, args.rounds, cwd=work),
                 **interleaved(built, args.rounds, cwd=work)}

    print(f"{'process':<30} {'cpu ms':>8} {'wall ms':>8}")
    for name, t in times.items():
        print(f"{name:<30} {t['cpu'] * 1e3:>8.2f} {t['wall'] * 1e3:>8.2f}")
        results[name] = {"cpu_ms": t["cpu"] * 1e3, "wall_ms": t["wall"] * 1e3}

    def ratio(a, b):
        return times[a]["cpu"] / times[b]["cpu"] if times[b]["cpu"] > 0 else float("inf")

    print()
    # (what, reference, aim, the margin --check fails past; None: not judged)
    judged = [("morlix build largest", "morlixc largest", 2.0, 12.0),
              ("morlix build --no-symbols", "morlixc largest", 2.0, 12.0)]
    if peer:
        judged.append(("morlixrun manor (with .sym)", "dfrotz peer", 1.0, None))
        judged.append(("morlixrun largest", "dfrotz peer", 1.0, None))
    else:
        print("note: no peer (dfrotz, inform6 and the Inform 6 library are needed); "
              "the start is judged against lua alone")
    if lua:
        judged.append(("morlixrun manor (with .sym)", "lua -e ''", 1.0, 8.0))
        judged.append(("morlixrun largest", "lua -e ''", 1.0, None))
    for a, b, aim, margin in judged:
        r = ratio(a, b)
        results[f"{a} / {b}"] = r
        verdict = "met " if r <= aim else "MISS"
        print(f"{verdict} {a} / {b}: {r:.2f} (aim <= {aim:g})")
        if args.check and margin is not None and r > margin:
            failures.append(f"{a} takes {r:.1f} times {b}'s CPU time, past {margin:g}")

    return finish(results, failures, args.json)


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The interpreter against Lua 5.4: each workload of bench/interpreter/ is a
game whose init handler runs the computation (NAME.mlx) and the same
algorithm in Lua (NAME.lua). Both are run as whole processes, several rounds
each, the fastest round kept; both must print the same number. Prints, per
workload, the two times and the ratio Lua's time / ours (1.0 or more: at least
as fast as Lua). Then times the standalone tour game's whole walkthrough as a process.

usage: interpreter.py MORLIXC MORLIXRUN [--lua lua5.4] [--rounds N] [--json FILE]
                      [--check-outputs]

--check-outputs only checks that every workload prints what Lua prints, with
one round each: the cheap smoke test.
"""

import argparse
import json
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent
WORKLOADS = ["loop", "calls", "recursion", "sends", "properties"]
# A budget far above any workload's instruction count.
BUDGET = "1000000000000"


def timed(command, cwd=None):
    start = time.perf_counter()
    run = subprocess.run(command, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True,
                         text=True)
    took = time.perf_counter() - start
    if run.returncode != 0:
        raise SystemExit(f"{' '.join(map(str, command))} failed ({run.returncode}):\n"
                         f"{run.stdout}{run.stderr}")
    return took, run.stdout


def fastest(command, rounds, cwd=None):
    best, out = None, None
    for _ in range(rounds):
        took, out = timed(command, cwd)
        best = took if best is None else min(best, took)
    return best, out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("morlixc")
    parser.add_argument("morlixrun")
    parser.add_argument("--lua", default="lua5.4")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--json")
    parser.add_argument("--check-outputs", action="store_true")
    args = parser.parse_args()
    if not shutil.which(args.lua):
        print(f"{args.lua} not found")
        return 1
    rounds = 1 if args.check_outputs else args.rounds
    morlixc = str(pathlib.Path(args.morlixc).resolve())
    morlixrun = str(pathlib.Path(args.morlixrun).resolve())

    results = {"workloads": {}, "rounds": rounds}
    failures = []
    with tempfile.TemporaryDirectory() as work:
        work = pathlib.Path(work)
        print(f"{'workload':<12} {'morlix ms':>10} {'lua ms':>10} {'lua/morlix':>11}")
        for name in WORKLOADS:
            shutil.copy(HERE / "interpreter" / f"{name}.mlx", work)
            _, console = timed([morlixc, name, name], cwd=work)
            if "[ errors:     0 ]" not in console:
                raise SystemExit(f"{name}.mlx does not compile:\n{console}")
            # No input: the game runs its init handler, then ends.
            ours, our_out = fastest([morlixrun, "--budget", BUDGET, f"{name}.dat"], rounds,
                                    cwd=work)
            lua, lua_out = fastest([args.lua, str(HERE / "interpreter" / f"{name}.lua")], rounds)
            if our_out.split() != lua_out.split():
                failures.append(f"{name}: morlix printed {our_out.split()}, "
                                f"lua {lua_out.split()}")
            ratio = lua / ours
            results["workloads"][name] = {"morlix_ms": ours * 1e3, "lua_ms": lua * 1e3,
                                          "ratio": ratio}
            print(f"{name:<12} {ours * 1e3:>10.1f} {lua * 1e3:>10.1f} {ratio:>11.2f}")

        # The standalone tour game's whole walkthrough, as an author runs it.
        _, console = timed([morlixc, str(ROOT / "tests" / "fixtures" / "tour"), "lighthouse"],
                           cwd=work)
        walk, _ = fastest([morlixrun, "--test", str(ROOT / "tests" / "fixtures" / "tour.walk"),
                           "lighthouse.dat"], rounds, cwd=work)
        results["walkthrough_ms"] = walk * 1e3
        print(f"\nthe tour game's walkthrough, as a process: {walk * 1e3:.1f} ms")

    if args.json:
        pathlib.Path(args.json).write_text(json.dumps(results, indent=2) + "\n")
    for failure in failures:
        print("FAIL", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

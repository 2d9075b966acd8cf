#!/usr/bin/env python3
"""The interpreter against Lua 5.4: each workload of bench/interpreter/ is a
game whose init handler runs the computation (NAME.mlx) and the same
algorithm in Lua (NAME.lua). Both are run as whole processes, in rounds that
alternate the two sides (bench/rounds.py), and judged on the least CPU time
of the rounds; both must print the same number. Prints, per workload, the two
CPU times, the ratio Lua's time / ours (1.0 or more: at least as fast as
Lua) and the median wall times. Then times the standalone tour game's whole
walkthrough as a process.

usage: interpreter.py MORLIXC MORLIXRUN [--lua lua5.4] [--rounds N] [--json FILE]
                      [--check-outputs]

--check-outputs only checks that every workload prints what Lua prints, with
one round each: the cheap smoke test.
"""

import argparse
import pathlib
import shutil
import sys
import tempfile

from rounds import finish, interleaved, measured

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent
WORKLOADS = ["loop", "calls", "recursion", "sends", "properties"]
# A budget far above any workload's instruction count.
BUDGET = "1000000000000"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("morlixc")
    parser.add_argument("morlixrun")
    parser.add_argument("--lua", default="lua5.4")
    parser.add_argument("--rounds", type=int, default=7)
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
        print(f"{'workload':<12} {'morlix ms':>10} {'lua ms':>10} {'lua/morlix':>11}"
              f"   wall ms: {'morlix':>7} {'lua':>7}")
        for name in WORKLOADS:
            shutil.copy(HERE / "interpreter" / f"{name}.mlx", work)
            _, _, console = measured([morlixc, name, name], cwd=work)
            if "[ errors:     0 ]" not in console:
                raise SystemExit(f"{name}.mlx does not compile:\n{console}")
            # No input: the game runs its init handler, then ends.
            times = interleaved({
                "morlix": ([morlixrun, "--budget", BUDGET, f"{name}.dat"], None),
                "lua": ([args.lua, str(HERE / "interpreter" / f"{name}.lua")], None),
            }, rounds, cwd=work)
            ours, lua = times["morlix"], times["lua"]
            if ours["out"].split() != lua["out"].split():
                failures.append(f"{name}: morlix printed {ours['out'].split()}, "
                                f"lua {lua['out'].split()}")
            ratio = lua["cpu"] / ours["cpu"] if ours["cpu"] > 0 else float("inf")
            results["workloads"][name] = {"morlix_cpu_ms": ours["cpu"] * 1e3,
                                          "lua_cpu_ms": lua["cpu"] * 1e3, "ratio": ratio,
                                          "morlix_wall_ms": ours["wall"] * 1e3,
                                          "lua_wall_ms": lua["wall"] * 1e3}
            print(f"{name:<12} {ours['cpu'] * 1e3:>10.1f} {lua['cpu'] * 1e3:>10.1f} {ratio:>11.2f}"
                  f"            {ours['wall'] * 1e3:>7.1f} {lua['wall'] * 1e3:>7.1f}")

        # The standalone tour game's whole walkthrough, as an author runs it.
        measured([morlixc, str(ROOT / "tests" / "fixtures" / "tour"), "lighthouse"], cwd=work)
        walk = interleaved({"walk": ([morlixrun, "--test",
                                      str(ROOT / "tests" / "fixtures" / "tour.walk"),
                                      "lighthouse.dat"], None)}, rounds, cwd=work)["walk"]
        results["walkthrough_cpu_ms"] = walk["cpu"] * 1e3
        print(f"\nthe tour game's walkthrough, as a process: {walk['cpu'] * 1e3:.1f} ms CPU, "
              f"{walk['wall'] * 1e3:.1f} ms wall")

    return finish(results, failures, args.json)


if __name__ == "__main__":
    sys.exit(main())

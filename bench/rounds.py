"""Timing whole processes on a shared machine: each process's CPU time (user and
system) and wall time, in rounds interleaved across the commands compared, so
that a change of load falls on all of them alike. The least CPU time of the
rounds is what a ratio is judged on: noise only ever adds time."""

import json
import pathlib
import resource
import subprocess
import time


def _children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def measured(command, cwd=None, stdin_text=None):
    """(cpu seconds, wall seconds, stdout) of one run of the command, which
    must succeed. Its CPU time is the growth of the reaped children's usage
    (microseconds), so nothing else may run a child meanwhile."""
    before = _children_cpu()
    start = time.perf_counter()
    run = subprocess.run(command, cwd=cwd, input=stdin_text, text=True,
                         stdin=None if stdin_text is not None else subprocess.DEVNULL,
                         capture_output=True)
    wall = time.perf_counter() - start
    cpu = _children_cpu() - before
    if run.returncode != 0:
        raise SystemExit(f"{' '.join(map(str, command))} failed ({run.returncode}):\n"
                         f"{run.stdout}{run.stderr}")
    return cpu, wall, run.stdout


def interleaved(commands, rounds, cwd=None):
    """Runs every command of `commands` (name -> (argv, stdin text or None))
    once per round, in turn, for `rounds` rounds. Returns name -> {"cpu":
    least CPU seconds, "wall": median wall seconds, "out": the last stdout}."""
    cpu = {name: [] for name in commands}
    wall = {name: [] for name in commands}
    out = {}
    for _ in range(rounds):
        for name, (argv, stdin_text) in commands.items():
            c, w, o = measured(argv, cwd, stdin_text)
            cpu[name].append(c)
            wall[name].append(w)
            out[name] = o
    result = {}
    for name in commands:
        walls = sorted(wall[name])
        result[name] = {"cpu": min(cpu[name]), "wall": walls[len(walls) // 2], "out": out[name]}
    return result


def finish(results, failures, json_path=None):
    """Ends a benchmark: writes `results` to `json_path` when one is given,
    prints each failure, and returns the exit status (1 if any failed)."""
    if json_path:
        pathlib.Path(json_path).write_text(json.dumps(results, indent=2) + "\n")
    for failure in failures:
        print("FAIL", failure)
    return 1 if failures else 0

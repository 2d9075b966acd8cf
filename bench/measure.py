#!/usr/bin/env python3
"""Times the whole morlixc process on every source of a manifest.

  measure.py MORLIXC TIMED_RUN SOURCES_DIR [--runs N] [--json FILE] [--check-linear]

For each source: one untimed compilation whose console output is checked
against the statistics the generator stated (it also warms the page cache).
Then each series is timed as a whole: N rounds, each of which compiles an
empty source, then for every source of the series `cat FILES > /dev/null`
over the same bytes (the floor) and the compilation, so that the sizes whose
times are compared ran under the same load. Each process is timed by
TIMED_RUN (bench/timed_run.cpp), which gives its wall time, its CPU time and
its own peak resident memory.

Printed per source: the bytes read, the median wall time, MB/s, MB/s net of
the cost of starting the compiler (its median on an empty source), the ratio
to the floor, and the peak resident memory with its excess over that of the
empty source. A figure net of the start is printed only where the net time
is at least MIN_NET_SECONDS: below that it is mostly the noise of the start.
Printed per series: the growth factor of time per 10x of input, of the wall
time and net of the start. Then the targets, each met or not.

With --check-linear (the smoke test) the verdict is the growth of the least
CPU time (user and system, from getrusage) of the rounds, net of the least
CPU time of the empty source: the exit status is 1 when a step grows more
than REGRESSION_LIMIT times and still does after twice 2N more rounds. The figures are ratios, not absolute times, so
the check holds on any machine; the smoke test judges nothing else, and the
other targets are printed as figures. A statistics mismatch always gives
exit status 1.
"""

import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile

MB = 1e6
# The target: 10x the input costs at most 11x the time.
LINEAR_LIMIT = 11.0
# What the smoke test fails on: a wide margin over the target, since a linear
# step has read up to 19 on a busy shared machine (docs/performance.md),
# while a regression shows far past it (a quadratic step grows about 100).
REGRESSION_LIMIT = 30.0
MIN_NET_SECONDS = 0.005  # below this a net time is mostly noise


TIMER = None  # morlix_timed_run: see timed_run.cpp


def run_once(argv, cwd, stdout_path=os.devnull):
    """Wall seconds, CPU seconds, peak RSS in KB and exit status of one child."""
    out = subprocess.run([TIMER, stdout_path] + argv, cwd=cwd, check=True,
                         stdout=subprocess.PIPE, text=True).stdout.split()
    return float(out[0]), float(out[1]), int(out[2]), int(out[3])


STAT_LINE = re.compile(r"^\[ ([a-z ]+):\s+(-?\d+) \]$")


def check_outcome(console_text, status, expected):
    """What differs from the expected statistics, or from the expected fatal
    message and exit status 1 when the source is meant to end that way."""
    if "fatal" in expected:
        want = expected["fatal"] + "\n"
        bad = [] if console_text.endswith(want) else ["does not end with %r" % want]
        if status != 1:
            bad.append("exit status %d, expected 1" % status)
        return bad
    bad = check_stats(console_text, expected)
    if status != 0:
        bad.append("exit status %d" % status)
    return bad


def check_stats(console_text, expected):
    got = {}
    for line in console_text.splitlines():
        m = STAT_LINE.match(line)
        if m:
            got[m.group(1)] = int(m.group(2))
    bad = []
    for key, want in expected.items():
        if got.get(key) != want:
            bad.append("%s: %s, expected %s" % (key, got.get(key), want))
    return bad


def median(xs):
    return statistics.median(xs)


def main(argv):
    p = argparse.ArgumentParser()
    p.add_argument("morlixc")
    p.add_argument("timed_run")
    p.add_argument("sources")
    p.add_argument("--runs", type=int, default=5)
    p.add_argument("--json")
    p.add_argument("--check-linear", action="store_true")
    p.add_argument("--stages", help="the JSON output of morlix_bench, for the in-process figures")
    a = p.parse_args(argv)
    global TIMER
    TIMER = os.path.abspath(a.timed_run)
    morlixc = os.path.abspath(a.morlixc)
    with open(os.path.join(a.sources, "manifest.json")) as f:
        sources = json.load(f)["sources"]
    smoke = a.check_linear

    scratch = tempfile.mkdtemp(prefix="morlix-bench-")
    failures = []

    # The cost of starting the compiler: an empty source.
    with open(os.path.join(scratch, "empty.mlx"), "w"):
        pass
    empty_argv = [morlixc, "empty", "empty"]
    empty = [run_once(empty_argv, scratch) for _ in range(max(5, a.runs * 2))]
    start = median([w for w, _, _, _ in empty])
    base_rss = median([r for _, _, r, _ in empty])
    true_start = median([run_once(["true"], scratch)[0] for _ in range(max(5, a.runs * 2))])

    def time_series(members, runs, timed=None):
        """Per source: median wall, least CPU time net of the empty source's
        in the same rounds, most memory, median floor; the sources' rounds
        interleaved. Given the rounds of an earlier call (`timed`), adds to
        them: noise only ever adds time, so more rounds only bring the least
        CPU time closer to the compiler's own."""
        if timed is None:
            timed = {s["name"]: ([], [], [], []) for s in members}
            timed["empty"] = []
        empty_cpus = timed["empty"]
        for _ in range(runs):
            empty_cpus.append(run_once(empty_argv, scratch)[1])
            for s in members:
                cwd = os.path.join(a.sources, s.get("dir", ""))
                walls, cpus, rsss, floors = timed[s["name"]]
                floors.append(run_once(["cat"] + s["reads"], cwd)[0])
                w, c, r, _ = run_once([morlixc, s["base"], os.path.join(scratch, "out")], cwd)
                walls.append(w)
                cpus.append(c)
                rsss.append(r)
        start_cpu = min(empty_cpus)
        return {s["name"]: (median(w), max(min(c) - start_cpu, 1e-9), max(r), median(f))
                for s in members for w, c, r, f in [timed[s["name"]]]}, timed

    def net_of_start(seconds):
        """The time net of the start, or None where it is too small to tell
        from the start's own noise."""
        net = seconds - start
        return net if net >= MIN_NET_SECONDS else None

    by_source = {}
    sizes = {}
    for s in sources:
        by_source[s["name"]] = s
        cwd = os.path.join(a.sources, s.get("dir", ""))
        sizes[s["name"]] = sum(os.path.getsize(os.path.join(cwd, r)) for r in s["reads"])
        console = os.path.join(scratch, "console.txt")
        _, _, _, status = run_once([morlixc, s["base"], os.path.join(scratch, "out")], cwd, console)
        with open(console, errors="replace") as f:
            bad = check_outcome(f.read(), status, s["stats"])
        if bad:
            failures.append("%s: %s" % (s["name"], "; ".join(bad)))

    series_members = {}
    for s in sources:
        series_members.setdefault(s["series"], []).append(s)

    results = []
    rounds_of = {}  # the rounds of each series, for timing again
    print("%-20s %11s %9s %9s %9s %9s %7s %8s %8s" % (
        "source", "bytes", "wall ms", "MB/s", "net MB/s", "floor ms", "ratio", "RSS MB", "+base"))
    for members in series_members.values():
        timed, rounds_of[members[0]["series"]] = time_series(members, a.runs)
        for s in members:
            wall, cpu, rss, floor = timed[s["name"]]
            size = sizes[s["name"]]
            net = net_of_start(wall)
            r = dict(name=s["name"], series=s["series"], scale=s["scale"], bytes=size,
                     symbols=s.get("symbols", 0), wall=wall, net=net, cpu=cpu, floor=floor,
                     mbps=size / wall / MB, net_mbps=size / net / MB if net else None,
                     ratio=wall / floor, rss_kb=rss, rss_over_kb=rss - base_rss)
            results.append(r)
            print("%-20s %11d %9.2f %9.1f %9s %9.2f %7.2f %8.2f %8.2f" % (
                r["name"], size, wall * 1e3, r["mbps"],
                "%.1f" % r["net_mbps"] if net else "-", floor * 1e3, r["ratio"],
                rss / 1024, (rss - base_rss) / 1024))
        sys.stdout.flush()
    print()
    print("compiler start (empty source): %.2f ms, peak RSS %.2f MB; `true`: %.2f ms" % (
        start * 1e3, base_rss / 1024, true_start * 1e3))
    print("net MB/s: only where the time net of the start is at least %g ms" % (
        MIN_NET_SECONDS * 1e3))

    # Growth per 10x of input.
    print()
    print("%-14s %-13s %9s %9s %9s %s" % ("series", "step", "wall x", "net x", "cpu x", ""))
    growth = []
    series = {}
    for r in results:
        series.setdefault(r["series"], []).append(r)
    for name, rs in series.items():
        rs.sort(key=lambda r: r["scale"])
        for lo, hi in zip(rs, rs[1:]):
            if hi["scale"] != lo["scale"] * 10:
                continue
            g_wall = hi["wall"] / lo["wall"]
            timed = lo["net"] is not None and lo["cpu"] >= MIN_NET_SECONDS
            g_net = hi["net"] / lo["net"] if timed else None
            g_cpu = hi["cpu"] / lo["cpu"] if timed else None
            growth.append(dict(series=name, lo=lo["scale"], hi=hi["scale"], wall=g_wall,
                               net=g_net, cpu=g_cpu))
            print("%-14s %5dx->%-5dx %9.2f %9s %9s %s" % (
                name, lo["scale"], hi["scale"], g_wall, "%.2f" % g_net if timed else "-",
                "%.2f" % g_cpu if timed else "-",
                "" if timed else "(smaller source too quick to time net)"))

    # The targets. The smoke test judges linearity alone; its other figures
    # come from sizes and a machine the targets were not set for.
    print()
    targets = []

    def target(ok, text, judged=True):
        targets.append(dict(ok=ok, text=text, judged=judged))
        if ok:
            label = "met"
        elif judged:
            label = "MISS"
        else:
            label = "note"
            text += " (not met; the smoke test judges only linearity)"
        print("%-4s %s" % (label, text))

    timed = [g for g in growth if g["net"] is not None]
    if smoke and timed:
        worst = max(timed, key=lambda g: g["cpu"])
        text = "linear cost, least CPU time net of start: worst growth per 10x %.2f (%s %dx->%dx)" % (
            worst["cpu"], worst["series"], worst["lo"], worst["hi"])
        if worst["cpu"] <= LINEAR_LIMIT:
            target(True, "%s <= %g" % (text, LINEAR_LIMIT))
        else:
            # Over the target: the smoke test's verdict rests on its limit.
            within = worst["cpu"] <= REGRESSION_LIMIT
            targets.append(dict(ok=within, text=text, judged=True))
            if within:
                print("near %s: over the target of %g, within the smoke test's limit of %g" % (
                    text, LINEAR_LIMIT, REGRESSION_LIMIT))
            else:
                print("over %s: past the smoke test's limit of %g, timed again below" % (
                    text, REGRESSION_LIMIT))
    elif growth:
        worst_wall = max(g["wall"] for g in growth)
        target(worst_wall <= LINEAR_LIMIT,
               "linear cost: worst growth of the wall time per 10x of input %.2f <= %g" % (
                   worst_wall, LINEAR_LIMIT))
        if timed:
            worst_net = max(g["net"] for g in timed)
            worst_cpu = max(g["cpu"] for g in timed)
            target(max(worst_net, worst_cpu) <= LINEAR_LIMIT,
                   "linear cost net of start: worst %.2f (median wall), %.2f (least CPU time)"
                   " <= %g" % (worst_net, worst_cpu, LINEAR_LIMIT))
    judged = not smoke
    by_name = {r["name"]: r for r in results}
    for n in ("comments-1000", "whitespace-1000"):
        if n in by_name:
            r = by_name[n]
            target(r["mbps"] >= 500, "%s: %.0f MB/s >= 500" % (n, r["mbps"]), judged)
    # Dense code: a whole compilation from memory, where the time is the
    # compiler's own; a whole process on a few hundred KB is mostly its start.
    stages = {}
    if a.stages and os.path.exists(a.stages):
        with open(a.stages) as f:
            for b in json.load(f)["benchmarks"]:
                if b.get("run_type") == "iteration" and "bytes_per_second" in b:
                    stages[b["name"]] = b["bytes_per_second"] / MB
    for n in ("largest", "expression-1000"):
        key = "Compile/%s.mlx" % n
        if key in stages:
            extra = ""
            if n in by_name and by_name[n]["net_mbps"] is not None:
                extra = ", whole process %.0f MB/s net of start" % by_name[n]["net_mbps"]
            target(stages[key] >= 100, "dense code, %s: %.0f MB/s in process%s >= 100" % (
                n, stages[key], extra), judged)
        elif n in by_name:
            r = by_name[n]
            if r["net_mbps"] is None:
                print("     dense code, %s: not measured: the whole process (%.2f ms) takes"
                      " too little beyond its start (%.2f ms); the full run judges it in"
                      " process" % (n, r["wall"] * 1e3, start * 1e3))
            else:
                target(r["net_mbps"] >= 100, "dense code, %s: %.0f MB/s net of start (%.0f wall)"
                       " >= 100" % (n, r["net_mbps"], r["mbps"]), judged)
    if "largest" in by_name:
        r = by_name["largest"]
        limit = 3 * r["floor"] + start
        target(r["wall"] <= limit, "largest game: %.2f ms <= 3 x floor %.2f ms + start %.2f ms"
               " = %.2f ms (with the start of `true`, %.2f ms: %.2f ms)" % (
                   r["wall"] * 1e3, r["floor"] * 1e3, start * 1e3, limit * 1e3,
                   true_start * 1e3, (3 * r["floor"] + true_start) * 1e3), judged)
    for name in ("comments", "whitespace", "strings"):
        rs = series.get(name, [])
        if rs:
            worst = max(r["rss_over_kb"] for r in rs) / 1024
            spread = (max(r["rss_kb"] for r in rs) - min(r["rss_kb"] for r in rs)) / 1024
            target(worst <= 4 and spread <= 1,
                   "memory, %s: at most %.2f MB above the empty source, %.2f MB from the"
                   " smallest to the largest" % (name, worst, spread), judged)

    # (include-lines repeats 500 names: its time is the lines, not the names.)
    for n in ("constants-1000", "variables-1000"):
        if n in by_name:
            r = by_name[n]
            per_name = (", %.0f ns per name" % (r["net"] / max(r["symbols"], 1) * 1e9)
                        if r["net"] is not None else "")
            print("     many names, %s: %d names, %.0f MB/s%s" % (
                n, r["symbols"], r["mbps"], per_name))

    status = 0
    for msg in failures:
        print("WRONG OUTPUT: " + msg)
    if failures:
        status = 1
    elif smoke:
        # A series with a step over the limit gets more rounds, up to twice,
        # added to those it had, before the step counts: a real regression (a
        # quadratic step grows about 100 times) fails every time, while a
        # burst of load from neighbours only inflates some rounds, and the
        # least of more rounds leaves it out.
        bad = []
        for g in timed:
            if g["cpu"] <= REGRESSION_LIMIT:
                continue
            lo, hi = (by_source["%s-%d" % (g["series"], n)] for n in (g["lo"], g["hi"]))
            members = series_members[g["series"]]
            g["again"] = []
            for _ in range(2):
                again, _ = time_series(members, 2 * a.runs, rounds_of[g["series"]])
                ratio = again[hi["name"]][1] / again[lo["name"]][1]
                g["again"].append(ratio)
                print("%s %dx->%dx grew %.2f times (CPU); with %d more rounds: %.2f" % (
                    g["series"], g["lo"], g["hi"], g["cpu"], 2 * a.runs, ratio))
                if ratio <= REGRESSION_LIMIT:
                    break
            else:
                bad.append(g)
        for g in bad:
            print("FAIL linearity regression: %s %dx->%dx grows more than %g times per 10x" % (
                g["series"], g["lo"], g["hi"], REGRESSION_LIMIT))
        print()
        if bad:
            status = 1
        else:
            print("smoke test passed: no series grows more than %g times per 10x of input"
                  " (least CPU time)" % REGRESSION_LIMIT)

    if a.json:
        with open(a.json, "w") as f:
            json.dump(dict(start=start, true_start=true_start, base_rss_kb=base_rss,
                           results=results, growth=growth, targets=targets,
                           failures=failures), f, indent=1)
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

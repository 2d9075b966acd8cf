#!/usr/bin/env bash
# The benchmark in one command: builds the bench preset, writes the sources,
# runs the in-process stage benchmarks, then times the whole morlixc process
# on each source against `cat` on the same bytes and checks the targets.
#
#   bench/run.sh            the full run: the largest game and every series at
#                           10x, 100x and 1000x, 5 rounds each, after the
#                           in-process stage benchmarks; then the language
#                           server's latency over 5000 changes in process, and from a client
#   bench/run.sh --smoke    the CI smoke test: every series at 100x and 1000x,
#                           5 rounds, failing on a linearity regression
#                           (growth past 13x per 10x of input; see measure.py),
#                           on the release build's morlixc
#
# Results also land in build/bench/results.json and build/bench/stages.json.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=full
[[ ${1:-} == --smoke ]] && mode=smoke

sources=build/bench/sources
if [[ $mode == smoke ]]; then
  # The release build's morlixc, the same program the bench preset builds:
  # CI has built it already, so the smoke test builds nothing again.
  cmake --preset release >/dev/null
  cmake --build --preset release --target morlixc morlix_timed_run >/dev/null
  rm -rf "$sources"
  python3 bench/generate.py "$sources" --scales 100,1000
  python3 bench/measure.py build/release/morlixc build/release/bench/morlix_timed_run "$sources" \
    --runs 5 --check-linear --json build/bench/results.json
else
  cmake --preset bench >/dev/null
  cmake --build --preset bench >/dev/null
  rm -rf "$sources"
  python3 bench/generate.py "$sources"
  build/bench/bench/morlix_bench --benchmark_out=build/bench/stages.json \
    --benchmark_out_format=json
  echo
  python3 bench/measure.py build/bench/morlixc build/bench/bench/morlix_timed_run "$sources" \
    --runs 5 --stages build/bench/stages.json --json build/bench/results.json
  echo
  # The language server: from a change to its published diagnostics.
  build/bench/bench/morlix_lsp_bench "$sources/largest.mlx" 5000
  # The same from a client: `morlix lsp` as a process over its pipes.
  python3 bench/lsp_client.py build/bench/morlix "$sources/largest.mlx" 1000
fi

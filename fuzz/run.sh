#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset) and runs each one for a set time.
# Fails on any finding: a crash, a sanitizer report, a failed compilation
# check, a unit slower than the timeout, a leak or too much memory.
#
#   fuzz/run.sh [seconds-per-target] [target...]
#
# The default is 60 seconds for every target. Each target starts from its
# seed corpus in fuzz/corpus/<kind>/ (kind = target name without _fuzzer) and
# keeps what it learns in fuzz/corpus-work/<target>/, which later runs reuse.
# A finding is written to fuzz/findings/; once the fault is fixed, move the
# file to fuzz/regressions/<kind>/ so that the test suite replays it.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

bin=build/fuzz/fuzz
targets=("$@")
if ((${#targets[@]} == 0)); then
  for t in "$bin"/*_fuzzer; do targets+=("$(basename "$t")"); done
fi

mkdir -p fuzz/corpus-work fuzz/findings build/fuzz/logs
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

failed=()
for target in "${targets[@]}"; do
  kind=${target%_fuzzer}
  corpus=fuzz/corpus-work/$target
  mkdir -p "$corpus"
  seeds=()
  [[ -d fuzz/corpus/$kind ]] && seeds+=("fuzz/corpus/$kind")
  # Every error echoes its whole line, so a small input can print hundreds of
  # megabytes (docs/reliability.md); the checks keep only a summary of the
  # console, and the timeout leaves room for such a unit under the sanitizers.
  options=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1
    -artifact_prefix="fuzz/findings/$target-")
  case $kind in
    source | include) options+=(-dict=fuzz/morlix.dict -max_len=8192) ;;
    lsp) options+=(-dict=fuzz/lsp.dict -max_len=16384) ;;
    dump)
      # Data files to start from: the source seeds, compiled.
      dump_seeds=build/fuzz/dump-seeds
      if [[ ! -d $dump_seeds ]]; then
        mkdir -p "$dump_seeds"
        (cd "$dump_seeds" && for s in ../../../fuzz/corpus/source/*.mlx; do
          cp "$s" seed.mlx && ../morlixc seed "$(basename "$s" .mlx)" >/dev/null 2>&1 || true
        done && rm -f seed.mlx)
      fi
      seeds+=("$dump_seeds")
      ;;
  esac
  log=build/fuzz/logs/$target.log
  echo "== $target: ${seconds}s"
  if "$bin/$target" "${options[@]}" "$corpus" "${seeds[@]}" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    size=$(find "$corpus" -type f | wc -l)
    echo "   ok: ${runs:-?} executions (${rate:-?}/s), corpus of $size inputs"
  else
    echo "   FINDING: see $log"
    grep -E "ERROR|SUMMARY|check failed|Test unit written" "$log" | head -20 | sed 's/^/   /'
    failed+=("$target")
  fi
done

if ((${#failed[@]})); then
  echo "fuzzing found faults in: ${failed[*]} (inputs in fuzz/findings/)"
  exit 1
fi

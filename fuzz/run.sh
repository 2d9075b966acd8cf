#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset), replays each target's kept
# findings through it, then fuzzes each one for a set time. Fails on any
# finding: a crash, a sanitizer report, a failed compilation check, a unit
# slower than the timeout, a leak or too much memory.
#
#   fuzz/run.sh [SECONDS-PER-TARGET] [TARGET...]
#   fuzz/run.sh --total SECONDS [TARGET...]
#
# The default is 60 seconds for every target; --total shares SECONDS out
# evenly among the targets (CI's budget, docs/ci.md), at least 10 each.
# Without TARGETs it runs every target the fuzz build lists
# (build/fuzz/fuzz_targets.txt, written by fuzz/CMakeLists.txt), so a target
# added there is fuzzed here with no change to this script.
#
# Each target starts from its seed corpus in fuzz/corpus/<kind>/ (kind = the
# target's name without _fuzzer) and keeps what it learns in
# fuzz/corpus-work/<target>/, which later runs reuse. A finding is written to
# fuzz/findings/; once the fault is fixed, move the file to
# fuzz/regressions/<kind>/, which this script and the test suite replay.
set -euo pipefail
cd "$(dirname "$0")/.."

total=
per_target=60
if [[ ${1:-} == --total ]]; then
  total=${2:?"--total needs a number of seconds"}
  shift 2
elif [[ ${1:-} =~ ^[0-9]+$ ]]; then
  per_target=$1
  shift
fi

cmake --preset fuzz >/dev/null

# Every target of the fuzz build, as configuring it listed them: "NAME PATH"
# lines.
declare -A path_of
listed=()
list=build/fuzz/fuzz_targets.txt
if [[ ! -s $list ]]; then
  echo "fuzz: configuring wrote no list of targets ($list)"
  exit 1
fi
while read -r name path; do
  path_of[$name]=$path
  listed+=("$name")
done <"$list"

targets=("$@")
((${#targets[@]})) || targets=("${listed[@]}")
for target in "${targets[@]}"; do
  if [[ -z ${path_of[$target]:-} ]]; then
    echo "fuzz: there is no fuzz target $target (the build lists: ${listed[*]})"
    exit 1
  fi
done

# Those targets and the compiler that makes the dump target's seeds, nothing
# else of the fuzz build.
cmake --build --preset fuzz --target morlixc "${targets[@]}"
for target in "${targets[@]}"; do
  if [[ ! -x ${path_of[$target]} ]]; then
    echo "fuzz: building $target made no ${path_of[$target]}"
    exit 1
  fi
done
if [[ -n $total ]]; then
  per_target=$((total / ${#targets[@]}))
  ((per_target >= 10)) || per_target=10
fi
echo "fuzz: ${#targets[@]} targets, ${per_target}s each"

mkdir -p fuzz/corpus-work fuzz/findings build/fuzz/logs
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# report TARGET LOG: what a failing run of the target found.
report() {
  echo "   FINDING: see $2"
  grep -E "ERROR|SUMMARY|check failed|Test unit written" "$2" | head -20 | sed 's/^/   /' || true
  failed+=("$1")
}

failed=()
for target in "${targets[@]}"; do
  kind=${target%_fuzzer}
  binary=${path_of[$target]}
  log=build/fuzz/logs/$target.log

  # The kept findings first: each must pass the target's checks again.
  kept=()
  if [[ -d fuzz/regressions/$kind ]]; then
    while IFS= read -r -d '' f; do kept+=("$f"); done < <(find "fuzz/regressions/$kind" -type f -print0)
  fi
  if ((${#kept[@]})); then
    echo "== $target: ${#kept[@]} kept findings"
    if ! "$binary" "${kept[@]}" >"$log" 2>&1; then
      report "$target" "$log"
      continue
    fi
  fi

  corpus=fuzz/corpus-work/$target
  mkdir -p "$corpus"
  seeds=()
  [[ -d fuzz/corpus/$kind ]] && seeds+=("fuzz/corpus/$kind")
  # Every error echoes its whole line, so a small input can print hundreds of
  # megabytes (docs/reliability.md); the checks keep only a summary of the
  # console, and the timeout leaves room for such a unit under the sanitizers.
  options=(-max_total_time="$per_target" -timeout=30 -rss_limit_mb=2048 -print_final_stats=1
    -artifact_prefix="fuzz/findings/$target-")
  case $kind in
    source | include) options+=(-dict=fuzz/morlix.dict -max_len=8192) ;;
    lsp) options+=(-dict=fuzz/lsp.dict -max_len=16384) ;;
    dump | game)
      # A data file is at most 64 KB of image and tables: its dump is held to
      # an output in proportion (the checks count it) and to a memory far
      # below the compiler targets', which found its shared things printed
      # gigabytes (docs/reliability.md). The interpreter keeps to fixed
      # bounds of its own.
      options+=(-rss_limit_mb=512 -malloc_limit_mb=256)
      # Data files to start from: the source seeds, compiled.
      dump_seeds=build/fuzz/dump-seeds
      morlixc=$PWD/build/fuzz/morlixc
      if [[ ! -d $dump_seeds ]]; then
        mkdir -p "$dump_seeds"
        for s in fuzz/corpus/source/*.mlx; do
          cp "$s" "$dump_seeds/seed.mlx"
          (cd "$dump_seeds" && "$morlixc" seed "$(basename "$s" .mlx)" >/dev/null 2>&1) || true
        done
        rm -f "$dump_seeds/seed.mlx"
      fi
      seeds+=("$dump_seeds")
      ;;
    parser) options+=(-max_len=4096) ;;
  esac
  echo "== $target: ${per_target}s"
  if "$binary" "${options[@]}" "$corpus" "${seeds[@]}" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    size=$(find "$corpus" -type f | wc -l)
    echo "   ok: ${runs:-?} executions (${rate:-?}/s), corpus of $size inputs"
  else
    report "$target" "$log"
  fi
done

if ((${#failed[@]})); then
  echo "fuzzing found faults in: ${failed[*]} (inputs in fuzz/findings/)"
  exit 1
fi

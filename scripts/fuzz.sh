#!/usr/bin/env bash
# Fuzzes the readers and parsers with libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer: each target runs SECONDS seconds (default 60)
# from its seed corpus in fuzz/corpus/<target>/. Prints the findings per
# target and exits non-zero when there is any. Usage: scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build="${FUZZ_BUILD_DIR:-build-fuzz}"

mkdir -p "$build"
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLSWEEP_FUZZ=ON \
  -DQUILLSWEEP_GUI=OFF -DQUILLSWEEP_TESTS=OFF -DQUILLSWEEP_BENCH=OFF -DQUILLSWEEP_WERROR=ON >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; exit 2; }
targets=(code_file save_date log_reader code_text pattern_match dbus_message)
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/fuzz_}" >"$build/build.log" 2>&1 ||
  { tail -50 "$build/build.log"; exit 2; }

# A work folder of this run's own, so that two runs at once do not disturb
# each other; kept only when something was found.
runs_dir="$(mktemp -d "$build/fuzz-run.XXXXXX")"
# The targets' scratch files, on tmpfs when there is one; gone however the run ends.
shm=/dev/shm; [ -w "$shm" ] || shm="${TMPDIR:-/tmp}"
export QUILL_FUZZ_SCRATCH="$(mktemp -d "$shm/quillfuzz-run.XXXXXX")"
trap 'rm -rf "$QUILL_FUZZ_SCRATCH"' EXIT
total=0
for t in "${targets[@]}"; do
  work="$runs_dir/$t"
  mkdir -p "$work/corpus" "$work/findings"
  # The committed seeds are only read; new inputs go to the work corpus.
  set +e
  "$build/bin/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$work/findings/" "$work/corpus" "fuzz/corpus/$t" >"$work/log.txt" 2>&1
  rc=$?
  set -e
  findings=$(find "$work/findings" -type f | wc -l)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log.txt" | tail -1)
  if [ "$rc" -ne 0 ] && [ "$findings" -eq 0 ]; then findings=1; fi
  echo "FIGURE fuzz_$t: seconds=$seconds runs=${runs:-?} findings=$findings"
  if [ "$findings" -ne 0 ]; then
    grep -m1 -A20 -E 'ERROR: |runtime error|deadly signal' "$work/log.txt" || tail -20 "$work/log.txt"
    ls "$work/findings"
  fi
  total=$((total + findings))
done
echo "FIGURE fuzz: targets=${#targets[@]} seconds_each=$seconds sanitizer_findings=$total"
if [ "$total" -eq 0 ]; then rm -rf "$runs_dir"; else echo "findings kept in $runs_dir"; fi
[ "$total" -eq 0 ]

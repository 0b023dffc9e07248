#!/usr/bin/env bash
# The long reliability runs, each printing its figures (FIGURE lines):
#   scripts/reliability.sh                 all of the below (the fuzzers FUZZ_SECONDS=60 s each)
#   scripts/reliability.sh symlink-swap    subfolders swapped for links during the folder stage
#   scripts/reliability.sh folder-swap     the configured folder itself swapped for a link once it is open
#   scripts/reliability.sh configured-path a user swapping their folder, and one on its way, for links to
#                                          a victim folder of root's, against a root run (needs useradd)
#   scripts/reliability.sh bind-mount      bind mounts appearing on subfolders during the folder stage
#   scripts/reliability.sh empty-folder    files arriving in subfolders that are being removed
#   scripts/reliability.sh crash           SIGKILLs during Code.lst rewrites
#   scripts/reliability.sh kill-deletion   SIGKILLs while the pool of workers deletes a folder's files
#   scripts/reliability.sh faults          every file operation of a Code.lst write failing in turn
#   scripts/reliability.sh two-processes   SaveDate.lst and the settings store written by two processes
#   scripts/reliability.sh startup-race    two programs answering the upgrade's or migration's question
#   scripts/reliability.sh trees           a tree 10,000 levels deep (past PATH_MAX) and a folder of 200,000 entries
#   scripts/reliability.sh editor          the editor's save and removal with each call failing (needs Qt)
#   scripts/reliability.sh fuzz [SECONDS]  the libFuzzer targets (scripts/fuzz.sh)
# The default ctest run holds the short form of each. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
which="${1:-all}"

declare -A filters=(
  [symlink-swap]='SymlinkSwapRace.TheFolderStage*'
  [folder-swap]='SymlinkSwapRace.TheConfiguredFolder*'
  [configured-path]='ConfiguredPathRace.*'
  [bind-mount]='BindMountRace.*'
  [empty-folder]='*EmptyFolderRace*'
  [crash]='CrashDuringSave.*'
  [kill-deletion]='KillDuringDeletion.*'
  [faults]='CodeFileFaults.*'
  [two-processes]='TwoProcesses.*'
  [startup-race]='*StartupConversionRace*'
  [trees]='DeepAndLargeTrees.*'
)

[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

# The editor's case goes through its window, so it is a program of its own.
run_editor() {
  cmake --build "$build" -j"$(nproc)" --target test_reliability_editor_write_faults >"$build/reliability-build.log" 2>&1 ||
    { tail -40 "$build/reliability-build.log"; return 1; }
  QT_QPA_PLATFORM=offscreen "$build/bin/test_reliability_editor_write_faults" 2>&1 | grep -E '^(FIGURE|FAIL|Totals)'
  return "${PIPESTATUS[0]}"
}

if [ "$which" = fuzz ]; then exec bash scripts/fuzz.sh "${2:-60}"; fi
if [ "$which" = editor ]; then run_editor; exit; fi
if [ "$which" = all ]; then
  filter='*'
elif [ -n "${filters[$which]:-}" ]; then
  filter="${filters[$which]}"
else
  sed -n '2,18p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi

cmake --build "$build" -j"$(nproc)" --target test_reliability >"$build/reliability-build.log" 2>&1 ||
  { tail -40 "$build/reliability-build.log"; exit 2; }

log="$(mktemp)"
trap 'rm -f "$log"' EXIT
status=0
QUILL_RELIABILITY=long "$build/bin/test_reliability" --gtest_filter="$filter" >"$log" 2>&1 || status=$?
grep -E '^\[  (FAILED|PASSED) |Failure|^FIGURE' "$log" || true
if [ "$status" -ne 0 ]; then
  echo "--- failures in full:"
  grep -B2 -A12 'Failure' "$log" | head -80
fi
if [ "$which" = all ]; then
  if grep -q '^QUILLSWEEP_GUI:BOOL=ON' "$build/CMakeCache.txt"; then run_editor || status=1; fi
  bash scripts/fuzz.sh "${FUZZ_SECONDS:-60}" || status=1
fi
exit "$status"

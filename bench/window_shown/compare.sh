#!/usr/bin/env bash
# Quillconf until its window shows, with 1,000 configured folders, against an
# empty Qt dialog (a program that links Qt Widgets alone), in one interleaved
# run: each round starts each side once, the order changing between rounds,
# and the medians of the rounds are compared (goal <= 1.5). Beside them, the
# same dialog with one line of text: the floor of a window that shows text,
# which also finds its fonts (an empty dialog never starts fontconfig before
# it shows). Measured under the offscreen platform and, when Xvfb is
# installed, on a real X server. Each program prints the moment its first
# paint was done and ends there, so no teardown is timed.
#
# Usage: [ROUNDS=15] [FOLDERS=1000] [PLATFORMS="offscreen xcb"] bench/window_shown/compare.sh [BUILD_DIR]
# Prints one line per platform; with QUIET=1 only "ratio editor_ms empty_ms"
# of the first platform (for bench/compare_peers.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(cd "${1:-build}" && pwd)
rounds=${ROUNDS:-15}
folders=${FOLDERS:-1000}
platforms=${PLATFORMS:-offscreen xcb}
shown="$build/bin/bench_window_shown"
empty="$build/bin/bench_empty_dialog"
for program in "$shown" "$empty"; do
  [ -x "$program" ] || { echo "no $program: build first (it needs Google Benchmark's package to be configured)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/quillshown.XXXXXX")
xvfb_pid=""
cleanup() {
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The program directory is the folder of the running program when it holds a
# Code.lst: the editor's copy lives there, as an installed Quillconf would
# beside its files.
"$shown" prepare "$work/p" "$folders"
cp "$shown" "$work/p/Quillconf"
# The core is a shared library found beside the program.
cp "$build/bin/libquillcore.so" "$work/p/"
mkdir -m 0700 "$work/run"
export XDG_CONFIG_HOME="$work/p/config" XDG_RUNTIME_DIR="$work/run" XDG_DATA_HOME="$work/data"

# The time of one start until its window has painted, in ms: each program
# prints the moment its first paint was done and ends there.
time_start() {
  local t0 t1
  t0=$(date +%s%N)
  t1=$("$@" 2>/dev/null)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", (b - a) / 1e6 }'
}
median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

start_xvfb() {
  command -v Xvfb >/dev/null || return 1
  local fifo="$work/displayfd"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  xvfb_pid=$!
  local number
  read -r -t 10 number <"$fifo" || return 1
  export DISPLAY=":$number"
}

measure() {  # $1: the platform; prints "ratio editor_ms empty_ms label_ms"
  export QT_QPA_PLATFORM=$1
  local e=() d=() l=() r
  # One start of each first, so that no side pays for a cold page cache.
  time_start "$work/p/Quillconf" >/dev/null
  time_start "$empty" >/dev/null
  time_start "$empty" label >/dev/null
  for ((r = 1; r <= rounds; r++)); do
    case $((r % 3)) in
      1) e+=("$(time_start "$work/p/Quillconf")"); d+=("$(time_start "$empty")"); l+=("$(time_start "$empty" label)") ;;
      2) d+=("$(time_start "$empty")"); l+=("$(time_start "$empty" label)"); e+=("$(time_start "$work/p/Quillconf")") ;;
      0) l+=("$(time_start "$empty" label)"); e+=("$(time_start "$work/p/Quillconf")"); d+=("$(time_start "$empty")") ;;
    esac
  done
  local me md ml
  me=$(echo "${e[*]}" | median)
  md=$(echo "${d[*]}" | median)
  ml=$(echo "${l[*]}" | median)
  awk -v a="$me" -v b="$md" -v c="$ml" 'BEGIN { printf "%.2f %s %s %s\n", a / (b > 0 ? b : 0.001), a, b, c }'
}

for platform in $platforms; do
  if [ "$platform" = xcb ] && [ -z "${DISPLAY_STARTED:-}" ]; then
    start_xvfb || { [ -n "${QUIET:-}" ] || echo "xcb: Xvfb did not start; skipped"; continue; }
    DISPLAY_STARTED=1
  fi
  read -r ratio me md ml < <(measure "$platform")
  if [ -n "${QUIET:-}" ]; then
    echo "$ratio $me $md"
    exit 0
  fi
  echo "$platform: Quillconf shown with $folders folders / empty Qt dialog, medians of $rounds rounds:" \
    "$me ms / $md ms = $ratio (goal <= 1.5); a dialog with one line of text: $ml ms," \
    "Quillconf $(awk -v a="$me" -v c="$ml" 'BEGIN { printf "%.2f", a / (c > 0 ? c : 0.001) }') of it"
done

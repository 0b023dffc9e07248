#!/usr/bin/env bash
# The start of Quillrun --no-window with nothing to do (an empty Code.lst, a
# store at the current version, no wait), the start a timer pays every day:
# one build alone, or two builds side by side in one interleaved run (each
# round times RUNS starts of each, the order alternating between rounds), so
# that a change to the build is measured against the build before it.
#
# Usage: [ROUNDS=7] [RUNS=100] bench/start_time.sh BUILD_DIR [OTHER_BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${ROUNDS:-7}
runs=${RUNS:-100}
builds=()
for b in "${1:-build}" ${2:+"$2"}; do builds+=("$(cd "$b" && pwd)"); done
command -v sqlite3 >/dev/null || { echo "start_time.sh needs sqlite3 (Debian package sqlite3)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/quillstart.XXXXXX")
trap 'rm -rf "$work"' EXIT

for i in "${!builds[@]}"; do
  dir="$work/p$i"
  mkdir -p "$dir/config/quillsweep"
  cp "${builds[i]}/bin/Quillrun" "$dir/"
  # The core's library lies beside the program where the build has one.
  [ ! -e "${builds[i]}/bin/libquillcore.so" ] || cp "${builds[i]}/bin/libquillcore.so" "$dir/"
  : >"$dir/Code.lst"
  sqlite3 "$dir/config/quillsweep/settings.sqlite3" \
    "CREATE TABLE settings(application TEXT NOT NULL COLLATE NOCASE, section TEXT NOT NULL COLLATE NOCASE, key TEXT NOT NULL COLLATE NOCASE, value TEXT NOT NULL, PRIMARY KEY(application, section, key));
     INSERT INTO settings VALUES('Quillsweep','System','','210');
     INSERT INTO settings VALUES('Quillsweep','System','WaitTime','0');"
  XDG_CONFIG_HOME="$dir/config" "$dir/Quillrun" --no-window >/dev/null 2>&1 ||
    { echo "${builds[i]}: Quillrun --no-window failed" >&2; exit 1; }
done

# Microseconds per start over RUNS starts of the program directory $1.
per_start() {
  local dir=$1 t0 t1 n
  rm -f "$dir"/*.QS
  t0=$(date +%s%N)
  for ((n = 0; n < runs; n++)); do XDG_CONFIG_HOME="$dir/config" "$dir/Quillrun" --no-window >/dev/null 2>&1; done
  t1=$(date +%s%N)
  echo $(((t1 - t0) / runs / 1000))
}
median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -a times0=() times1=()
for ((r = 1; r <= rounds; r++)); do
  order=("${!builds[@]}")
  ((r % 2)) || order=($(printf '%s\n' "${order[@]}" | tac))
  for i in "${order[@]}"; do
    t=$(per_start "$work/p$i")
    if [ "$i" -eq 0 ]; then times0+=("$t"); else times1+=("$t"); fi
  done
done
m0=$(echo "${times0[*]}" | median)
printf '%-60s %s us per start (rounds: %s)\n' "${builds[0]}" "$m0" "${times0[*]}"
if [ ${#builds[@]} -eq 2 ]; then
  m1=$(echo "${times1[*]}" | median)
  printf '%-60s %s us per start (rounds: %s)\n' "${builds[1]}" "$m1" "${times1[*]}"
  awk -v a="$m0" -v b="$m1" 'BEGIN { printf "second / first = %.3f\n", b / a }'
fi

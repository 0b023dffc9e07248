#!/usr/bin/env bash
# Deletes half of two identical trees (100,000 files in 100 subfolders, half
# of them *.tmp): one with Quillrun, logging every file, one with find. Prints
# both times and their ratio; the goal is a ratio of at most 1.5.
# Usage: [ROUNDS=3] bench/quillrun_vs_find.sh [build directory]   (default: build)
# Each round builds fresh trees; the best time of each tool is compared.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
quillrun="$build/bin/Quillrun"
[ -x "$quillrun" ] || { echo "no $quillrun: build first" >&2; exit 1; }
command -v sqlite3 >/dev/null || { echo "sqlite3 is needed to seed the store" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/quillbench.XXXXXX")
trap 'rm -rf "$work"' EXIT

make_tree() {
  local d
  for d in $(seq -w 0 99); do
    mkdir -p "$1/d$d"
    (cd "$1/d$d" && touch $(printf 'f%03d.tmp ' $(seq 0 499)) $(printf 'f%03d.dat ' $(seq 0 499)))
  done
}

# Packed little-endian fields of a Code.lst record.
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $((($1 >> 16) & 65535)); }
str() { le16 ${#1}; printf '%s' "$1"; }
write_code_file() {  # folder: GetFile 1, "*.tmp" / Delete 1, with SubfolderFiles set
  {
    printf '\x05'; str "$1"
    le16 -1; le16 0; le16 0; le16 0   # SubfolderFiles, DeleteSubfolders, IgnoreUser, IgnoreSystem
    printf '\x00\x00\x00\x00\x00\x00\x00\x00'  # Updated
    le16 1; le32 3; le32 0; printf '\x00\x01\x20'
    le16 1; le32 3; le32 0; str ""; str '1, "*.tmp"'; str "1"
  } >"$2/Code.lst"
}

rounds=${ROUNDS:-3}
mkdir -p "$work/prog" "$work/config/quillsweep"
cp "$quillrun" "$work/prog/Quillrun"
# The core and the strip's module lie beside the program.
cp "$build/bin/libquillcore.so" "$work/prog/"
[ ! -e "$build/bin/quillrun-window.so" ] || cp "$build/bin/quillrun-window.so" "$work/prog/"
sqlite3 "$work/config/quillsweep/settings.sqlite3" \
  "CREATE TABLE settings(application TEXT NOT NULL COLLATE NOCASE, section TEXT NOT NULL COLLATE NOCASE, key TEXT NOT NULL COLLATE NOCASE, value TEXT NOT NULL, PRIMARY KEY(application, section, key));
   INSERT INTO settings VALUES('Quillsweep','System','','210');"
write_code_file "$work/quill" "$work/prog"

now() { date +%s%N; }
best_quill=0 best_find=0
for round in $(seq 1 "$rounds"); do
  echo "round $round of $rounds: building two trees of 100,000 files ..."
  rm -rf "$work/quill" "$work/find" "$work"/prog/*.QS
  make_tree "$work/quill"
  make_tree "$work/find"
  sync

  t0=$(now)
  XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen ${QUILL_BENCH_WRAP:-} "$work/prog/Quillrun" 2>/dev/null
  t1=$(now)
  find "$work/find" -name '*.tmp' -type f -delete
  t2=$(now)

  left_quill=$(find "$work/quill" -type f | wc -l)
  left_find=$(find "$work/find" -type f | wc -l)
  log_bytes=$(cat "$work"/prog/*.QS | wc -c)
  [ "$left_quill" -eq 50000 ] && [ "$left_find" -eq 50000 ] || {
    echo "unexpected result: $left_quill files left by Quillrun, $left_find by find" >&2; exit 1; }

  quill_ms=$(((t1 - t0) / 1000000))
  find_ms=$(((t2 - t1) / 1000000))
  echo "  Quillrun ${quill_ms} ms (log of ${log_bytes} bytes), find ${find_ms} ms"
  ((best_quill == 0 || quill_ms < best_quill)) && best_quill=$quill_ms
  ((best_find == 0 || find_ms < best_find)) && best_find=$find_ms
done

echo "best of $rounds rounds:"
echo "Quillrun: ${best_quill} ms"
echo "find:     ${best_find} ms"
awk -v q="$best_quill" -v f="$best_find" 'BEGIN { printf "ratio:    %.2f (goal <= 1.5)\n", q / (f > 0 ? f : 1) }'

#!/usr/bin/env bash
# Times the editor's preview over a folder of 100,000 files against
# `find FOLDER -maxdepth 1 -type f` in one run and prints the ratio (goal <= 3).
# The preview is run by build/bin/quillconf_driver (the window's own classes,
# offscreen) with the program  GetFile 1, "*.*" / Delete 1; it reports the
# time the preview handler took. find is timed as a whole process.
# Usage: bench/preview_vs_find.sh [BUILD_DIR] [FILES]
set -euo pipefail
build="${1:-$(dirname "$0")/../build}"
files="${2:-100000}"
driver="$build/bin/quillconf_driver"
[ -x "$driver" ] || { echo "missing $driver: build the target quillconf_driver first" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/folder"
(cd "$work/folder" && seq -f 'f%06g.tmp' 0 $((files - 1)) | xargs touch)

# Warm the directory cache for both, so neither pays for the first read alone.
find "$work/folder" -maxdepth 1 -type f > /dev/null

best_find=""
best_preview=""
for round in 1 2 3; do
  start=$(date +%s%N)
  find "$work/folder" -maxdepth 1 -type f > /dev/null
  end=$(date +%s%N)
  t=$(( (end - start) / 1000000 ))
  if [ -z "$best_find" ] || [ "$t" -lt "$best_find" ]; then best_find=$t; fi

  out="$(QT_QPA_PLATFORM=offscreen "$driver" preview "$work/folder" 2>/dev/null)"
  rows="${out#rows=}"; rows="${rows%% *}"
  t="${out##*ms=}"
  [ "$rows" = "$files" ] || { echo "the preview listed $rows rows, not $files" >&2; exit 1; }
  if [ -z "$best_preview" ] || [ "$t" -lt "$best_preview" ]; then best_preview=$t; fi
done

[ "$best_find" -gt 0 ] || best_find=1
echo "files:   $files"
echo "find:    ${best_find} ms (best of 3)"
echo "preview: ${best_preview} ms (best of 3)"
awk -v p="$best_preview" -v f="$best_find" 'BEGIN { printf "ratio:   %.2f (goal <= 3)\n", p / f }'

#!/bin/bash
# Peak memory of the log readers against the size of the log they read: a
# daily log of MB megabytes (default 40) printed by quillsweep-log as text
# and as TSV, and summarized with --summary. The readers stream the log, so
# the peak stays near its floor whatever the log's size.
#
#   bench/log_reader_memory.sh [BUILD_DIR] [MB]
set -euo pipefail
build=${1:-build}
mb=${2:-40}
bin="$build/bin"
for tool in "$bin/bench_make_log" "$bin/quillsweep-log" /usr/bin/time; do
  [ -x "$tool" ] || { echo "missing $tool (build first; /usr/bin/time is Debian's package time)" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log="$work/2026／12／20.QS"
"$bin/bench_make_log" "$log" "$mb"
size=$(stat -c %s "$log")

peak() {  # the peak resident set of the command, in kB
  /usr/bin/time -v "$@" 2>"$work/time" >/dev/null || true
  sed -n 's/^[[:space:]]*Maximum resident set size (kbytes): //p' "$work/time"
}

printf '%-26s %10s %12s\n' "reader" "peak (MB)" "x log size"
for form in "text:$log" "tsv:--tsv $log" "summary:--summary --dir $work"; do
  name=${form%%:*}
  # shellcheck disable=SC2086
  kb=$(peak "$bin/quillsweep-log" ${form#*:})
  awk -v n="$name" -v kb="$kb" -v size="$size" \
    'BEGIN { printf "%-26s %10.1f %12.2f\n", "quillsweep-log " n, kb / 1024, kb * 1024 / size }'
done
echo "log: $((size / 1024 / 1024)) MB"

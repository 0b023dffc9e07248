#!/usr/bin/env bash
# Each speed figure of the deleter and the editor beside the tool it is
# judged against, in one interleaved run: every round measures each side once
# (the order alternating between rounds), and the medians of the rounds are
# compared. Every line ends with its goal.
#
#   tree    50,000 of 100,000 files in 100 folders, full log   vs find -delete       (goal <= 0.7)
#   pool    the same at 1, 2, 4 and 8 workers (DeleteWorkers)   vs find -delete       (goal <= 0.7 at 4)
#   flat    50,000 of 100,000 files in one folder               vs find -delete       (goal <= 0.75)
#   small   5,000 of 10,000 files, without and with the window vs find -delete       (goal <= 0.9 / 1.5)
#   age     files older than 30 days among 100,000             vs systemd-tmpfiles --clean (goal <= 0.8),
#                                                                  and tmpreaper --mtime
#   firstseen  SelectDateI over 100,000 files, store created / read vs a plain stat pass (goal <= 1.5)
#   history SelectDateI over 1,000 files beside 1,000,000 other records vs a listing (goal <= 5)
#   memory  peak memory per entry: one folder of 1,000,000 (half deleted) / 100 folders (goal <= 64 / 48 B),
#           a tree of 10,000 levels (goal <= 64 MB, linear in depth)
#   chain   2,000 levels, one file each, everything deleted     vs find -delete       (goal <= 1.0)
#   folders 1 / 100 / 1,000 / 3,000 configured folders, nothing to delete (goal: linear, 3,000 <= 0.1 s)
#   editor  Quillconf until its window shows, 1,000 folders     vs an empty dialog    (goal <= 1.5)
#
# Usage: [ROUNDS=5] [WORKERS=4] [ROWS="tree pool ..."] [MEMORY_FILES=1000000] bench/compare_peers.sh [BUILD_DIR]
# The programs are taken from BUILD_DIR/bin (default build/bin); a build
# without --no-window is measured with its window only. WORKERS is the
# store's DeleteWorkers for every row but pool. systemd-tmpfiles and
# tmpreaper are installed from Debian when missing. Windows use
# QT_QPA_PLATFORM (offscreen unless set).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
rounds=${ROUNDS:-5}
workers=${WORKERS:-4}
rows=${ROWS:-tree pool flat small age firstseen history memory chain folders editor}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
quillrun="$build/bin/Quillrun"
[ -x "$quillrun" ] || { echo "no $quillrun: build first" >&2; exit 1; }

need_packages=()
command -v sqlite3 >/dev/null || need_packages+=(sqlite3)
command -v systemd-tmpfiles >/dev/null || need_packages+=(systemd)
command -v tmpreaper >/dev/null || [ -x /usr/sbin/tmpreaper ] || need_packages+=(tmpreaper)
if [ ${#need_packages[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${need_packages[@]}"
fi
tmpreaper=$(command -v tmpreaper || echo /usr/sbin/tmpreaper)

work=$(mktemp -d "${TMPDIR:-/tmp}/quillpeers.XXXXXX")
trap 'rm -rf "$work"' EXIT

# ---- a program directory with its Code.lst and a settings store ----

# Code.lst record fields, written with printf escapes and no subshell per field.
le16() { printf -v "$1" '\\x%02x\\x%02x' $(($2 & 255)) $((($2 >> 8) & 255)); }
le32() { local lo hi; le16 lo $(($2 & 65535)); le16 hi $((($2 >> 16) & 65535)); printf -v "$1" '%s%s' "$lo" "$hi"; }
# A kind-5 record of folder $1 with SubfolderFiles $2 (-1/0) and the program lines "$3" ... after it;
# DELETE_SUBFOLDERS=-1 sets that option too.
code_record() {
  local folder=$1 sub=$2 n b s d opcodes="" args="" line len
  shift 2
  le16 len ${#folder}
  printf -v b '\\x05%s' "$len"
  printf '%b' "$b"; printf '%s' "$folder"
  le16 s "$sub"; le16 n 0; le16 d "${DELETE_SUBFOLDERS:-0}"
  printf '%b' "$s$d$n$n\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00"
  le16 b 1; le32 n $(($# / 2 + 1)); le32 s 0
  local -a pairs=("$@")
  opcodes="\\x00"
  local i
  for ((i = 0; i < $#; i += 2)); do printf -v opcodes '%s\\x%02x' "$opcodes" "${pairs[i]}"; done
  printf '%b' "$b$n$s$opcodes$b$n$s\\x00\\x00"
  for ((i = 1; i < $#; i += 2)); do
    le16 len ${#pairs[i]}
    printf '%b' "$len"; printf '%s' "${pairs[i]}"
  done
}

new_program_dir() {  # $1: directory; Quillrun copied in, store at version 210 with no wait
  rm -rf "$1"
  mkdir -p "$1/config/quillsweep"
  cp "$quillrun" "$1/Quillrun"
  # The core and the strip's module lie beside the program.
  cp "$build/bin/libquillcore.so" "$1/"
  [ ! -e "$build/bin/quillrun-window.so" ] || cp "$build/bin/quillrun-window.so" "$1/"
  sqlite3 "$1/config/quillsweep/settings.sqlite3" \
    "CREATE TABLE settings(application TEXT NOT NULL COLLATE NOCASE, section TEXT NOT NULL COLLATE NOCASE, key TEXT NOT NULL COLLATE NOCASE, value TEXT NOT NULL, PRIMARY KEY(application, section, key));
     INSERT INTO settings VALUES('Quillsweep','System','','210');
     INSERT INTO settings VALUES('Quillsweep','System','WaitTime','0');"
  set_workers "$1" "$workers"
}
set_workers() {  # $1: program directory, $2: DeleteWorkers
  sqlite3 "$1/config/quillsweep/settings.sqlite3" \
    "INSERT OR REPLACE INTO settings VALUES('Quillsweep','System','DeleteWorkers','$2');"
}

no_window_flag=""
grep -q -- '--no-window' "$quillrun" && no_window_flag="--no-window"

now() { date +%s%N; }
elapsed_ms() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", (b - a) / 1e6 }'; }
# Runs the program directory's Quillrun ($1) with the flags $2...; prints its time in ms.
time_quillrun() {
  local dir=$1 t0 t1
  shift
  rm -f "$dir"/*.QS
  t0=$(now)
  XDG_CONFIG_HOME="$dir/config" "$dir/Quillrun" "$@" >/dev/null 2>&1
  t1=$(now)
  elapsed_ms "$t0" "$t1"
}
time_command() {
  local t0 t1
  t0=$(now)
  "$@" >/dev/null 2>&1
  t1=$(now)
  elapsed_ms "$t0" "$t1"
}

median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / (b > 0 ? b : 0.001) }'; }

# A tree of $2 folders below $1 holding $3 *.tmp and $3 *.dat files each;
# with $4 = old, the *.tmp files are dated 60 days back.
make_tree() {
  local root=$1 folders=$2 per=$3 age=${4:-} d
  for ((d = 0; d < folders; d++)); do
    mkdir -p "$root/d$d"
    (cd "$root/d$d" && seq -f 'f%04g.tmp' 0 $((per - 1)) | xargs touch &&
      seq -f 'f%04g.dat' 0 $((per - 1)) | xargs touch &&
      if [ "$age" = old ]; then seq -f 'f%04g.tmp' 0 $((per - 1)) | xargs touch -d '60 days ago'; fi)
  done
}
count_files() { find "$1" -type f | wc -l; }
expect_files() {
  local left
  left=$(count_files "$2")
  [ "$left" -eq "$3" ] || { echo "$1 left $left files in $2, not $3" >&2; exit 1; }
}

report() { printf '%-58s %s\n' "$1" "$2"; }

# Round $1: the Quillrun of program directory $2 and find with the arguments
# $3..., in the order the round's number gives; their times go to the
# caller's q and f.
quillrun_and_find() {
  local round=$1 dir=$2
  shift 2
  if ((round % 2)); then
    q+=("$(time_quillrun "$dir" $no_window_flag)")
    f+=("$(time_command find "$@")")
  else
    f+=("$(time_command find "$@")")
    q+=("$(time_quillrun "$dir" $no_window_flag)")
  fi
}

# ---- rows ----

row_tree() {  # one folder with SubfolderFiles over 100 subfolders
  local q=() f=() r
  new_program_dir "$work/p"
  code_record "$work/tq" -1 1 '1, "*.tmp"' 32 1 >"$work/p/Code.lst"
  for ((r = 1; r <= rounds; r++)); do
    rm -rf "$work/tq" "$work/tf"
    make_tree "$work/tq" 100 500
    make_tree "$work/tf" 100 500
    sync
    quillrun_and_find "$r" "$work/p" "$work/tf" -name '*.tmp' -type f -delete
    expect_files Quillrun "$work/tq" 50000
    expect_files find "$work/tf" 50000
    [ "$(cat "$work"/p/*.QS | wc -c)" -gt 2000000 ] || { echo "Quillrun's log does not hold every file" >&2; exit 1; }
  done
  local mq mf
  mq=$(echo "${q[*]}" | median); mf=$(echo "${f[*]}" | median)
  report "tree: Quillrun ${no_window_flag:-(window)}, $workers workers / find -delete" "${mq} ms / ${mf} ms = $(ratio "$mq" "$mf") (goal <= 0.7)"
}

row_pool() {  # the tree row at each number of workers, every one beside find in each round
  local counts=(1 2 4 8) c r f=()
  declare -A q
  for c in "${counts[@]}"; do
    new_program_dir "$work/p$c"
    set_workers "$work/p$c" "$c"
    code_record "$work/pq$c" -1 1 '1, "*.tmp"' 32 1 >"$work/p$c/Code.lst"
  done
  for ((r = 1; r <= rounds; r++)); do
    rm -rf "$work"/pq* "$work/pf"
    for c in "${counts[@]}"; do make_tree "$work/pq$c" 100 500; done
    make_tree "$work/pf" 100 500
    sync
    local order=(find "${counts[@]}")
    ((r % 2)) || order=($(printf '%s\n' "${order[@]}" | tac))
    local v
    for v in "${order[@]}"; do
      if [ "$v" = find ]; then
        f+=("$(time_command find "$work/pf" -name '*.tmp' -type f -delete)")
      else
        q[$v]+=" $(time_quillrun "$work/p$v" $no_window_flag)"
      fi
    done
    for c in "${counts[@]}"; do expect_files "Quillrun ($c workers)" "$work/pq$c" 50000; done
    expect_files find "$work/pf" 50000
  done
  local mf mq goal
  mf=$(echo "${f[*]}" | median)
  for c in "${counts[@]}"; do
    mq=$(echo "${q[$c]}" | median)
    goal="(no goal)"
    [ "$c" = 4 ] && goal="(goal <= 0.7)"
    report "pool: Quillrun, $c worker(s) / find -delete" "${mq} ms / ${mf} ms = $(ratio "$mq" "$mf") $goal"
  done
}

row_flat() {  # one folder of 100,000 files, half of them deleted
  local q=() f=() r
  new_program_dir "$work/p"
  code_record "$work/fq" 0 1 '1, "*.tmp"' 32 1 >"$work/p/Code.lst"
  for ((r = 1; r <= rounds; r++)); do
    rm -rf "$work/fq" "$work/ff"
    mkdir -p "$work/fq" "$work/ff"
    local d
    for d in fq ff; do
      (cd "$work/$d" && seq -f 'f%06g.tmp' 0 49999 | xargs touch && seq -f 'f%06g.dat' 0 49999 | xargs touch)
    done
    sync
    quillrun_and_find "$r" "$work/p" "$work/ff" -name '*.tmp' -type f -delete
    expect_files Quillrun "$work/fq" 50000
    expect_files find "$work/ff" 50000
  done
  local mq mf
  mq=$(echo "${q[*]}" | median); mf=$(echo "${f[*]}" | median)
  report "flat: Quillrun, $workers workers / find -delete" "${mq} ms / ${mf} ms = $(ratio "$mq" "$mf") (goal <= 0.75)"
}

row_small() {
  local w=() n=() f=() r
  new_program_dir "$work/p"
  code_record "$work/sq" -1 1 '1, "*.tmp"' 32 1 >"$work/p/Code.lst"
  for ((r = 1; r <= rounds; r++)); do
    local variants=(window find)
    [ -n "$no_window_flag" ] && variants=(window nowindow find)
    ((r % 2)) || variants=($(printf '%s\n' "${variants[@]}" | tac))
    local v
    for v in "${variants[@]}"; do
      rm -rf "$work/sq" "$work/sf"
      if [ "$v" = find ]; then
        make_tree "$work/sf" 10 500; sync
        f+=("$(time_command find "$work/sf" -name '*.tmp' -type f -delete)")
        expect_files find "$work/sf" 5000
      else
        make_tree "$work/sq" 10 500; sync
        if [ "$v" = window ]; then w+=("$(time_quillrun "$work/p")"); else n+=("$(time_quillrun "$work/p" --no-window)"); fi
        expect_files Quillrun "$work/sq" 5000
      fi
    done
  done
  local mw mf mn
  mw=$(echo "${w[*]}" | median); mf=$(echo "${f[*]}" | median)
  if [ -n "$no_window_flag" ]; then
    mn=$(echo "${n[*]}" | median)
    report "small: Quillrun --no-window / find -delete" "${mn} ms / ${mf} ms = $(ratio "$mn" "$mf") (goal <= 0.9)"
  else
    report "small: Quillrun --no-window / find -delete" "(this build has no --no-window)"
  fi
  report "small: Quillrun with its window / find -delete" "${mw} ms / ${mf} ms = $(ratio "$mw" "$mf") (goal <= 1.5)"
}

row_age() {
  local q=() t=() p=() r
  new_program_dir "$work/p"
  code_record "$work/aq" -1 1 '1, "*.*"' 4 '1, 31' 32 1 >"$work/p/Code.lst"
  printf 'e %s - - - m:30d\n' "$work/at" >"$work/tmpfiles.conf"
  for ((r = 1; r <= rounds; r++)); do
    rm -rf "$work/aq" "$work/at" "$work/ap"
    make_tree "$work/aq" 100 500 old
    make_tree "$work/at" 100 500 old
    make_tree "$work/ap" 100 500 old
    sync
    local order=(q t p)
    ((r % 2)) || order=(p t q)
    local v
    for v in "${order[@]}"; do
      case $v in
        q) q+=("$(time_quillrun "$work/p" $no_window_flag)") ;;
        t) t+=("$(time_command systemd-tmpfiles --clean "$work/tmpfiles.conf")") ;;
        p) p+=("$(time_command "$tmpreaper" --mtime 30d "$work/ap")") ;;
      esac
    done
    expect_files Quillrun "$work/aq" 50000
    expect_files systemd-tmpfiles "$work/at" 50000
    expect_files tmpreaper "$work/ap" 50000
  done
  local mq mt mp
  mq=$(echo "${q[*]}" | median); mt=$(echo "${t[*]}" | median); mp=$(echo "${p[*]}" | median)
  report "age: Quillrun ${no_window_flag:-(window)} / systemd-tmpfiles --clean" "${mq} ms / ${mt} ms = $(ratio "$mq" "$mt") (goal <= 0.8)"
  report "age: Quillrun ${no_window_flag:-(window)} / tmpreaper --mtime" "${mq} ms / ${mp} ms = $(ratio "$mq" "$mp") (no goal)"
}

# Counter $1 of Google Benchmark's output $2 (large counters carry a k or M suffix).
counter() {
  grep -o "$1=[0-9.]*[kM]*" <<<"$2" | head -1 | cut -d= -f2 |
    awk '{ v = $1 + 0; if ($1 ~ /k$/) v *= 1e3; if ($1 ~ /M$/) v *= 1e6; printf "%.1f", v }'
}

# Runs bench_select_date_i's case $1 into the caller's out; without it, row $2 says why and this fails.
select_date_bench() {
  local bench="$build/bin/bench_select_date_i"
  [ -x "$bench" ] || { report "$2" "(no $bench)"; return 1; }
  out=$(ROUNDS=$rounds "$bench" --benchmark_filter="$1" 2>/dev/null) || {
    report "$2" "(this build has no $1 case)"; return 1; }
}

row_firstseen() {
  local out
  select_date_bench Interleaved firstseen || return 0
  local stat created read
  stat=$(counter stat_ms "$out"); created=$(counter created_ms "$out"); read=$(counter read_ms "$out")
  report "firstseen: SelectDateI, store created / plain stat pass" "$created ms / $stat ms = $(ratio "$created" "$stat") (goal <= 1.5)"
  report "firstseen: SelectDateI, store read / plain stat pass" "$read ms / $stat ms = $(ratio "$read" "$stat") (goal <= 1.5)"
}

row_history() {
  local out
  select_date_bench History history || return 0
  local listing lookup rebuilt
  listing=$(counter listing_ms "$out"); lookup=$(counter lookup_ms "$out"); rebuilt=$(counter rebuilt_ms "$out")
  report "history: SelectDateI beside 1,000,000 records / a listing" "$lookup ms / $listing ms = $(ratio "$lookup" "$listing") (goal <= 5)"
  report "history: the same with the store's index made anew" "$rebuilt ms"
}

# The peak resident set of a Quillrun run of program directory $1, in kB.
peak_quillrun() {
  rm -f "$1"/*.QS
  XDG_CONFIG_HOME="$1/config" /usr/bin/time -f '%M' -o "$work/peak" "$1/Quillrun" $no_window_flag >/dev/null 2>&1 || true
  cat "$work/peak"
}
# A chain of $2 folders "d" below $1, one x.tmp on every level (deeper than PATH_MAX allows to name).
make_chain() {
  mkdir -p "$1"
  perl -e 'my ($root, $n) = @ARGV; chdir $root or die; for (0 .. $n) { open(my $f, ">", "x.tmp") or die; close $f;
    last if $_ == $n; mkdir "d" or die; chdir "d" or die }' "$1" "$2"
}
# A folder $1 of $2 files, half of them *.tmp.
make_flat() {
  mkdir -p "$1"
  (cd "$1" && seq -f 'f%07g.tmp' 0 $(($2 / 2 - 1)) | xargs touch && seq -f 'f%07g.dat' 0 $(($2 / 2 - 1)) | xargs touch)
}

row_memory() {
  [ -x /usr/bin/time ] || { report "memory" "(no /usr/bin/time: Debian's package time)"; return; }
  local files=${MEMORY_FILES:-1000000} floor kb
  new_program_dir "$work/m"
  mkdir -p "$work/mf"
  code_record "$work/mf" 0 1 '1, "*.tmp"' 32 1 >"$work/m/Code.lst"
  floor=$(peak_quillrun "$work/m")
  per_entry() { awk -v kb="$1" -v f="$floor" -v n="$files" 'BEGIN { printf "%.1f", (kb - f) * 1024 / n }'; }

  rm -rf "$work/mf"; make_flat "$work/mf" "$files"
  kb=$(peak_quillrun "$work/m")
  expect_files Quillrun "$work/mf" $((files / 2))
  report "memory: one folder of $files, half deleted, per entry" "$(per_entry "$kb") B (peak $((kb / 1024)) MB, floor $((floor / 1024)) MB; goal <= 64)"
  rm -rf "$work/mf"

  mkdir -p "$work/mt"
  code_record "$work/mt" -1 1 '1, "*.tmp"' 32 1 >"$work/m/Code.lst"
  local d
  for ((d = 0; d < 100; d++)); do make_flat "$work/mt/d$d" $((files / 100)); done
  kb=$(peak_quillrun "$work/m")
  expect_files Quillrun "$work/mt" $((files / 2))
  report "memory: 100 folders of $((files / 100)), half deleted, per entry" "$(per_entry "$kb") B (peak $((kb / 1024)) MB; goal <= 48)"
  rm -rf "$work/mt"

  local levels
  for levels in 5000 10000; do
    make_chain "$work/mc" "$levels"
    DELETE_SUBFOLDERS=-1 code_record "$work/mc" -1 1 '1, "*.*"' 32 1 >"$work/m/Code.lst"
    kb=$(peak_quillrun "$work/m")
    expect_files Quillrun "$work/mc" 0
    report "memory: a tree of $levels levels, peak" "$((kb / 1024)) MB (floor $((floor / 1024)) MB; goal at 10000 <= 64)"
    rm -rf "$work/mc"
  done
}

row_chain() {
  local q=() f=() r levels=2000
  new_program_dir "$work/p"
  DELETE_SUBFOLDERS=-1 code_record "$work/cq" -1 1 '1, "*.*"' 32 1 >"$work/p/Code.lst"
  for ((r = 1; r <= rounds; r++)); do
    rm -rf "$work/cq" "$work/cf"
    make_chain "$work/cq" $levels
    make_chain "$work/cf" $levels
    sync
    quillrun_and_find "$r" "$work/p" "$work/cf" -mindepth 1 -delete
    expect_files Quillrun "$work/cq" 0
    expect_files find "$work/cf" 0
    [ ! -e "$work/cq/d" ] || { echo "Quillrun left the chain's folders" >&2; exit 1; }
  done
  local mq mf
  mq=$(echo "${q[*]}" | median); mf=$(echo "${f[*]}" | median)
  report "chain: 2,000 levels, Quillrun ${no_window_flag:-(window)} / find -delete" "${mq} ms / ${mf} ms = $(ratio "$mq" "$mf") (goal <= 1.0)"
}

row_folders() {
  local counts=(1 100 1000 3000) c r
  for c in "${counts[@]}"; do
    new_program_dir "$work/p$c"
    mkdir -p "$work/f$c"
    local i
    {
      for ((i = 0; i < c; i++)); do code_record "$work/f$c/k$i" 0 1 '1, "*.tmp"' 32 1; done
    } >"$work/p$c/Code.lst"
    for ((i = 0; i < c; i++)); do mkdir "$work/f$c/k$i"; : >"$work/f$c/k$i/keep.dat"; done
  done
  declare -A times
  for ((r = 1; r <= rounds; r++)); do
    local order=("${counts[@]}")
    ((r % 2)) || order=($(printf '%s\n' "${counts[@]}" | tac))
    for c in "${order[@]}"; do times[$c]+=" $(time_quillrun "$work/p$c" $no_window_flag)"; done
  done
  local line="" m
  for c in "${counts[@]}"; do
    m=$(echo "${times[$c]}" | median)
    line+="$c: $(awk -v m="$m" 'BEGIN { printf "%.3f", m / 1000 }') s  "
  done
  report "folders: Quillrun ${no_window_flag:-(window)}, nothing to delete" "$line(goal: 3000 <= 0.100 s)"
}

row_editor() {
  # bench/window_shown/compare.sh holds the editor's comparison; here under this run's platform.
  local figures ratio mq md
  figures=$(QUIET=1 ROUNDS=$rounds PLATFORMS=$QT_QPA_PLATFORM bench/window_shown/compare.sh "$build" 2>&1) ||
    { report "editor" "($figures)"; return; }
  read -r ratio mq md <<<"$figures"
  report "editor: Quillconf shown with 1,000 folders / empty dialog" "${mq} ms / ${md} ms = ${ratio} (goal <= 1.5)"
}

echo "medians of $rounds rounds; $quillrun${no_window_flag:+ (with $no_window_flag where it applies)}; DeleteWorkers=$workers; QT_QPA_PLATFORM=$QT_QPA_PLATFORM; load $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) CPUs"
for row in $rows; do "row_$row"; done

#!/usr/bin/env bash
# Removes what scripts/install.sh installed: the programs and their links, the
# launcher, the log-on entry and the daily timer of these programs, the manual
# pages and the icons. The user's data stays and the script says where:
# Code.lst, SaveDate.lst and the daily logs in the program directory, and the
# settings store; --purge removes them too and names what it removed.
#   PREFIX  where it was installed (default ~/.local)
set -euo pipefail

usage() {
  cat <<'TEXT'
Usage: scripts/uninstall.sh [--purge]
  --purge  also delete the data: Code.lst, Code.tmp, SaveDate.lst (and its index SaveDate.idx) and the daily
           logs in the program directory, and the settings store with its lock file
Environment: PREFIX (default ~/.local).
TEXT
}

purge=0
for arg in "$@"; do
  case "$arg" in
    --purge) purge=1 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "uninstall.sh: unknown argument $arg" >&2; usage >&2; exit 2 ;;
  esac
done

prefix="$(realpath -m "${PREFIX:-$HOME/.local}")"
config="${XDG_CONFIG_HOME:-}"
[[ $config == /* ]] || config="$HOME/.config"
program_dir="$prefix/lib/quillsweep"
store="$config/quillsweep/settings.sqlite3"
programs=(Quillrun Quillconf quillsweep-log quillsweep-setup)

# Removes those of the paths that exist; their names are left in removed.
removed=()
remove() {
  removed=()
  local f
  for f in "$@"; do
    if [ -e "$f" ] || [ -L "$f" ]; then
      rm -f -- "$f"
      removed+=("${f##*/}")
    fi
  done
}
joined() { printf '%s' "${removed[0]}"; printf ', %s' "${removed[@]:1}"; }

# The log-on entry and the timer go only when they start these programs.
if [ -x "$program_dir/quillsweep-setup" ]; then
  "$program_dir/quillsweep-setup" --no-autostart --no-timer
fi

remove "${programs[@]/#/$program_dir/}" "$program_dir/quillrun-window.so" "$program_dir"/libquill*.so*
((${#removed[@]} == 0)) || echo "Removed the programs from $program_dir: $(joined)"

# A link goes only when it is the one the install made.
links=()
for p in "${programs[@]}"; do
  link="$prefix/bin/$p"
  if [ -L "$link" ] && [ "$(readlink "$link")" = "../lib/quillsweep/$p" ]; then
    rm -f -- "$link"
    links+=("$p")
  fi
done
((${#links[@]} == 0)) || echo "Removed the links from $prefix/bin: ${links[*]}"

man="$prefix/share/man"
remove "$man/man1/Quillrun.1" "$man/man1/Quillconf.1" "$man/man1/quillsweep-log.1" "$man/man1/quillsweep-setup.1"
if ((${#removed[@]})); then
  echo "Removed the manual pages from $man/man1"
  rmdir -- "$man/man1" 2>/dev/null || true
  # The index forgets them; an index left with no page to list goes too.
  if [ -z "$(find "$man" -mindepth 1 ! -type d ! -name index.db -print -quit 2>/dev/null)" ]; then
    rm -f -- "$man/index.db"
    find "$man" -depth -type d -empty -delete 2>/dev/null || true
  elif [ "$(id -u)" -ne 0 ] && command -v mandb >/dev/null; then
    mandb --user-db --quiet "$man" >/dev/null 2>&1 || true
  fi
fi

icons=("$prefix/share/icons/hicolor/scalable/apps/quillsweep.svg")
for size in 16 22 24 32 48 64 128 256; do icons+=("$prefix/share/icons/hicolor/${size}x${size}/apps/quillsweep.png"); done
remove "$prefix/share/applications/quillsweep-quillconf.desktop" \
  "$prefix/share/quillsweep/quillsweep-quillrun.desktop" "$prefix/share/quillsweep/quillsweep.timer" \
  "$prefix/share/quillsweep/quillsweep.service.in" "$prefix/share/metainfo/org.example.quillsweep.metainfo.xml" \
  "${icons[@]}"
rmdir -- "$prefix/share/quillsweep" 2>/dev/null || true
for icon in "${icons[@]}"; do rmdir -- "${icon%/*}" "${icon%/*/*}" 2>/dev/null || true; done
((${#removed[@]} == 0)) || echo "Removed the menu entry, the log-on entry's and the timer's templates, the icons and the AppStream file from $prefix/share"

shopt -s nullglob
logs=("$program_dir"/????／??／??.QS)
data=()
for f in Code.lst Code.tmp SaveDate.lst SaveDate.idx SaveDate.idx.tmp; do [ -e "$program_dir/$f" ] || [ -L "$program_dir/$f" ] && data+=("$program_dir/$f"); done
data+=("${logs[@]}")
stored=()
for f in "$store" "$store-wal" "$store-shm" "$store-journal" "$store.lock"; do [ -e "$f" ] || [ -L "$f" ] && stored+=("$f"); done

if ((purge)); then
  # Only the files the programs write; anything else the user put there stays.
  remove "${data[@]}"
  ((${#removed[@]} == 0)) || echo "Removed the data from $program_dir: $(joined)"
  remove "${stored[@]}"
  ((${#removed[@]} == 0)) || echo "Removed the settings from $config/quillsweep: $(joined)"
  rmdir -- "$config/quillsweep" 2>/dev/null || true
else
  kept=()
  for f in "${data[@]}"; do [[ $f == *.QS ]] || kept+=("${f##*/}"); done
  ((${#logs[@]} == 0)) || kept+=("${#logs[@]} daily log(s)")
  if ((${#kept[@]})); then
    removed=("${kept[@]}")
    echo "Kept your data in $program_dir: $(joined)"
  fi
  ((${#stored[@]} == 0)) || echo "Kept your settings in $store"
  ((${#data[@]} + ${#stored[@]} == 0)) || echo "  (scripts/uninstall.sh --purge removes them)"
fi

# The program directory goes only once nothing is left in it.
if [ -d "$program_dir" ] && rmdir -- "$program_dir" 2>/dev/null; then
  echo "Removed $program_dir"
elif [ -d "$program_dir" ] && ((purge)); then
  echo "Kept $program_dir: it holds files that are not Quillsweep's"
fi

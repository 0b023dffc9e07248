#!/usr/bin/env bash
# Removes what scripts/install.sh installed: the programs, the reader's link,
# the launcher, the log-on entry, the daily timer, the manual pages and the icon. The program directory keeps the
# user's Code.lst, SaveDate.lst and daily logs, and the settings store stays,
# unless --purge is given.
#   PREFIX  where it was installed (default ~/.local)
set -euo pipefail

usage() {
  cat <<'TEXT'
Usage: scripts/uninstall.sh [--purge]
  --purge  also delete the data: Code.lst, Code.tmp, SaveDate.lst and the daily
           logs in the program directory, and the settings store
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
config="${XDG_CONFIG_HOME:-$HOME/.config}"
program_dir="$prefix/lib/quillsweep"

remove() {
  for f in "$@"; do
    if [ -e "$f" ] || [ -L "$f" ]; then
      rm -f -- "$f"
      echo "removed $f"
    fi
  done
}

# The link only if it is the one the install made.
link="$prefix/bin/quillsweep-log"
if [ -L "$link" ] && [ "$(readlink "$link")" = "../lib/quillsweep/quillsweep-log" ]; then
  remove "$link"
fi
units="$config/systemd/user"
if [ -e "$units/quillsweep.timer" ]; then
  systemctl --user disable --now quillsweep.timer 2>/dev/null || true
fi
remove "$units/quillsweep.timer" "$units/quillsweep.service"
systemctl --user daemon-reload 2>/dev/null || true
remove "$prefix/share/man/man1/Quillrun.1" "$prefix/share/man/man1/Quillconf.1" \
  "$prefix/share/man/man1/quillsweep-log.1" "$prefix/share/quillsweep/quillsweep.timer"
remove "$program_dir/Quillrun" "$program_dir/quillrun-window.so" "$program_dir/Quillconf" "$program_dir/quillsweep-log" \
  "$prefix/share/applications/quillsweep-quillconf.desktop" \
  "$prefix/share/quillsweep/quillsweep-quillrun.desktop" \
  "$prefix/share/icons/hicolor/scalable/apps/quillsweep.svg" \
  "$prefix/share/icons/hicolor/48x48/apps/quillsweep.png" \
  "$prefix/share/icons/hicolor/256x256/apps/quillsweep.png" \
  "$config/autostart/quillsweep-quillrun.desktop"
rmdir -- "$prefix/share/quillsweep" 2>/dev/null || true

if ((purge)); then
  # Only the files the programs write; anything else the user put there stays.
  shopt -s nullglob
  remove "$program_dir/Code.lst" "$program_dir/Code.tmp" "$program_dir/SaveDate.lst" \
    "$program_dir"/????／??／??.QS
  store="$config/quillsweep/settings.sqlite3"
  remove "$store" "$store-wal" "$store-shm" "$store-journal"
  rmdir -- "$config/quillsweep" 2>/dev/null || true
fi

# The program directory goes only once nothing is left in it.
if rmdir -- "$program_dir" 2>/dev/null; then
  echo "removed $program_dir"
elif [ -d "$program_dir" ] && ((purge)); then
  echo "kept $program_dir: it holds files that are not Quillsweep's"
elif [ -d "$program_dir" ]; then
  echo "kept $program_dir with the data in it (remove it with --purge)"
fi

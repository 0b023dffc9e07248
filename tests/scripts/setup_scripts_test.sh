#!/usr/bin/env bash
# The set-up scripts' own rules, one case per run:
#   carry-over   the install takes Code.lst and SaveDate.lst from the build's
#                program directory only where the target has none
#   no-display   without a graphical session the editor is not started; one line says why
#   ownership    run through sudo, a build folder that root left behind is removed and
#                built again as the caller; root's files linked into it (a hard link,
#                a symbolic one) keep their owner (needs root and useradd: skipped otherwise)
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
cleanup() { rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }

case "${1:-}" in
carry-over)
  mkdir -p "$work/from" "$work/to" "$work/linked"
  printf 'built code' >"$work/from/Code.lst"
  printf 'built dates' >"$work/from/SaveDate.lst"
  bash "$repo/scripts/carry_over.sh" "$work/from" "$work/to" >/dev/null
  [ "$(cat "$work/to/Code.lst")" = "built code" ] || fail "Code.lst not carried over"
  [ "$(cat "$work/to/SaveDate.lst")" = "built dates" ] || fail "SaveDate.lst not carried over"

  # Existing files and links in their place are never replaced.
  printf 'installed code' >"$work/to/Code.lst"
  rm "$work/to/SaveDate.lst"
  ln -s "$work/elsewhere" "$work/to/SaveDate.lst"
  bash "$repo/scripts/carry_over.sh" "$work/from" "$work/to" >/dev/null
  [ "$(cat "$work/to/Code.lst")" = "installed code" ] || fail "an installed Code.lst was replaced"
  [ -L "$work/to/SaveDate.lst" ] && [ ! -e "$work/elsewhere" ] || fail "a link in place of SaveDate.lst was written through"

  # A link in the build folder is not followed.
  rm "$work/from/Code.lst"
  ln -s "$work/from/SaveDate.lst" "$work/from/Code.lst"
  bash "$repo/scripts/carry_over.sh" "$work/from" "$work/linked" >/dev/null
  [ ! -e "$work/linked/Code.lst" ] || fail "a linked Code.lst was carried over"
  ;;
no-display)
  printf '#!/bin/sh\ntouch "%s/started"\n' "$work" >"$work/Quillconf"
  chmod +x "$work/Quillconf"
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM bash -c 'source "$0/scripts/common.sh"; start_editor "$1"' "$repo" "$work/Quillconf")
  [ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "more than one line: $out"
  [[ $out == *"graphical session"* && $out == *"$work/Quillconf"* ]] || fail "the line does not say what is needed: $out"
  [ ! -e "$work/started" ] || fail "the editor was started without a display"
  DISPLAY=:1 bash -c 'source "$0/scripts/common.sh"; start_editor "$1"' "$repo" "$work/Quillconf"
  [ -e "$work/started" ] || fail "the editor was not started with a display"
  ;;
ownership)
  [ "$(id -u)" -eq 0 ] || skip "needs root to act for a throw-away user"
  command -v useradd >/dev/null && command -v runuser >/dev/null || skip "needs useradd and runuser"
  user="qsowner$$"
  useradd --no-create-home --home-dir "$work/home" --shell /bin/sh "$user" || skip "useradd refused"
  cleanup() { userdel "$user" 2>/dev/null || true; rm -rf "$work"; }
  chmod 755 "$work"
  mkdir -p "$work/checkout/build/CMakeFiles" "$work/home"
  chown "$user:" "$work/checkout" "$work/checkout/build" "$work/home"
  touch "$work/checkout/build/CMakeFiles/left-by-root"
  # Root's files the user linked into the folder: a hard link and a symbolic one.
  printf 'root only' >"$work/victim"
  chmod 600 "$work/victim"
  ln "$work/victim" "$work/checkout/build/hard-link"
  ln -s "$work/victim" "$work/checkout/build/soft-link"
  chown -h "$user:" "$work/checkout/build/soft-link"
  # What setup.sh does through sudo: clear the folder, then build as the caller.
  out=$(SUDO_USER="$user" bash -c 'source "$0/scripts/common.sh"
    remove_foreign_build "$1/build"
    as_invoking_user sh -c "mkdir -p \"\$1/bin\" && touch \"\$1/bin/Quillconf\" && test \"\$HOME\" = \"\$2\"" sh "$1/build" "$2"' \
    "$repo" "$work/checkout" "$work/home") || fail "the build step did not run as the caller with the caller's HOME"
  [[ $out == *"removed, the build starts again as $user"* ]] || fail "nothing said what was done: $out"
  [ "$(stat -c %U:%h "$work/victim")" = "root:1" ] || fail "root's file was handed over or changed: $(stat -c %U:%h "$work/victim")"
  [ "$(cat "$work/victim")" = "root only" ] || fail "root's file was written"
  foreign=$(find "$work/checkout/build" ! -user "$user" -print -quit)
  [ -z "$foreign" ] || fail "$foreign is not owned by $user"
  [ -e "$work/checkout/build/bin/Quillconf" ] || fail "the build did not start again"
  # A folder that is all the caller's is left as it is.
  touch "$work/checkout/build/kept" && chown "$user:" "$work/checkout/build/kept"
  SUDO_USER="$user" bash -c 'source "$0/scripts/common.sh"; remove_foreign_build "$1"' "$repo" "$work/checkout/build"
  [ -e "$work/checkout/build/kept" ] || fail "a folder of the caller's own was removed"
  [ "$(SUDO_USER="$user" bash -c 'source "$0/scripts/common.sh"; invoking_user' "$repo")" = "$user" ] || fail "invoking_user"
  [ "$(env -u SUDO_USER bash -c 'source "$0/scripts/common.sh"; invoking_user' "$repo")" = root ] || fail "root alone"
  ;;
*)
  echo "usage: $0 carry-over|no-display|ownership" >&2
  exit 2
  ;;
esac
echo "PASS: $1"

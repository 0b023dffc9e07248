#!/usr/bin/env bash
# Installs Quillsweep for the current user: Quillrun, Quillconf and
# quillsweep-log side by side in PREFIX/lib/quillsweep (their program
# directory, which also keeps Code.lst, SaveDate.lst and the daily logs), the
# reader linked from PREFIX/bin, a launcher for Quillconf and the icon.
#   PREFIX     where to install (default ~/.local)
#   BUILD_DIR  the build folder (default build/ of this checkout)
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  cat <<'TEXT'
Usage: scripts/install.sh [--autostart] [--timer] [--no-build]
  --autostart  also start Quillrun at log-on (an XDG autostart entry in
               ${XDG_CONFIG_HOME:-~/.config}/autostart), the usual way
  --timer      also run Quillrun --no-window every day: a systemd user service
               and timer in ${XDG_CONFIG_HOME:-~/.config}/systemd/user, enabled
               with systemctl --user
  --no-build   install what BUILD_DIR holds without building first
Environment: PREFIX (default ~/.local), BUILD_DIR (default build).
Remove again with scripts/uninstall.sh.
TEXT
}

autostart=0
timer=0
build=1
for arg in "$@"; do
  case "$arg" in
    --autostart) autostart=1 ;;
    --timer) timer=1 ;;
    --no-build) build=0 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "install.sh: unknown argument $arg" >&2; usage >&2; exit 2 ;;
  esac
done

prefix="$(realpath -m "${PREFIX:-$HOME/.local}")"
build_dir="${BUILD_DIR:-build}"
config="${XDG_CONFIG_HOME:-$HOME/.config}"

if ((build)); then
  if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    # The programs alone: the tests and benches need packages of their own.
    cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
      -DQUILLSWEEP_TESTS=OFF -DQUILLSWEEP_BENCH=OFF
  fi
  cmake --build "$build_dir" -j"$(nproc)" --target Quillrun Quillconf quillsweep-log
fi

cmake --install "$build_dir" --prefix "$prefix"

program_dir="$prefix/lib/quillsweep"
# The folders and first-seen dates kept beside the built programs move with
# them, unless the installed ones have their own.
bash scripts/carry_over.sh "$build_dir/bin" "$program_dir"
if ((autostart)); then
  mkdir -p "$config/autostart"
  install -m 644 "$prefix/share/quillsweep/quillsweep-quillrun.desktop" \
    "$config/autostart/quillsweep-quillrun.desktop"
  echo "Quillrun starts at log-on: $config/autostart/quillsweep-quillrun.desktop"
fi

if ((timer)); then
  # ExecStart's own quoting: \ and " escaped inside the quotes, % and $ doubled.
  exec_path="$program_dir/Quillrun"
  case "$exec_path" in *$'\n'*) echo "install.sh: a path with a line break cannot go into a unit" >&2; exit 1 ;; esac
  quoted=${exec_path//\\/\\\\}
  quoted=${quoted//\"/\\\"}
  quoted=${quoted//%/%%}
  quoted=${quoted//\$/\$\$}
  units="$config/systemd/user"
  mkdir -p "$units"
  service=$(<packaging/systemd/quillsweep.service.in)
  printf '%s\n' "${service//@QUILL_EXEC@/"\"$quoted\""}" >"$units/quillsweep.service"
  install -m 644 packaging/systemd/quillsweep.timer "$units/quillsweep.timer"
  if systemctl --user daemon-reload 2>/dev/null && systemctl --user enable --now quillsweep.timer 2>/dev/null; then
    echo "Quillrun runs every day: systemctl --user list-timers quillsweep.timer"
  else
    echo "Installed $units/quillsweep.timer; no systemd user session answers here:"
    echo "  enable it in your session with: systemctl --user enable --now quillsweep.timer"
  fi
fi

cat <<TEXT
Installed into $program_dir
  settings editor:  $program_dir/Quillconf (also in the applications menu)
  deleter:          $program_dir/Quillrun
  daily logs:       $prefix/bin/quillsweep-log
  settings store:   $config/quillsweep/settings.sqlite3
TEXT
case ":$PATH:" in
  *":$prefix/bin:"*) ;;
  *) echo "Note: $prefix/bin is not on PATH; run $prefix/bin/quillsweep-log by its path." ;;
esac

#!/usr/bin/env bash
# Installs Quillsweep for the current user: Quillrun, Quillconf, quillsweep-log
# and quillsweep-setup side by side in PREFIX/lib/quillsweep (their program
# directory, which also keeps Code.lst, SaveDate.lst and the daily logs), each
# linked from PREFIX/bin, a launcher for Quillconf, the icons and the manual
# pages (indexed for apropos). One line per step; the build's and the install's
# own output go to a log file, shown when a step fails.
#   PREFIX     where to install (default ~/.local)
#   BUILD_DIR  the build folder (default build/ of this checkout)
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  cat <<'TEXT'
Usage: scripts/install.sh [--autostart] [--timer] [--no-build]
  --autostart  also start Quillrun at log-on (quillsweep-setup --autostart: an
               XDG autostart entry in ${XDG_CONFIG_HOME:-~/.config}/autostart)
  --timer      also run Quillrun --no-window every day (quillsweep-setup --timer:
               a systemd user service and timer in
               ${XDG_CONFIG_HOME:-~/.config}/systemd/user, enabled)
  --no-build   install what BUILD_DIR holds without building first
Environment: PREFIX (default ~/.local), BUILD_DIR (default build).
Remove again with scripts/uninstall.sh.
TEXT
}

setup_args=()
build=1
for arg in "$@"; do
  case "$arg" in
    --autostart|--timer) setup_args+=("$arg") ;;
    --no-build) build=0 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "install.sh: unknown argument $arg" >&2; usage >&2; exit 2 ;;
  esac
done

prefix="$(realpath -m "${PREFIX:-$HOME/.local}")"
build_dir="${BUILD_DIR:-build}"
program_dir="$prefix/lib/quillsweep"
# CMake reads a backslash in a path as a separator and would install elsewhere.
case "$prefix" in *\\*) echo "install.sh: CMake cannot install into a path with a backslash: $prefix" >&2; exit 1 ;; esac

# The steps' own output; kept, and named, only when a step fails.
log=$(mktemp -t quillsweep-install.XXXXXX)
trap 'rm -f -- "$log"' EXIT
# Runs a step with its output in the log; on failure shows the log's end.
step() {
  local done_text=$1
  shift
  if "$@" >>"$log" 2>&1; then
    echo "$done_text"
  else
    echo "install.sh: failed ($*); the last lines of $log:" >&2
    tail -n 20 "$log" >&2
    trap - EXIT
    exit 1
  fi
}

if ((build)); then
  if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    # The programs alone: the tests and benches need packages of their own.
    step "Configured the build in $build_dir" cmake -S . -B "$build_dir" \
      -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" -DQUILLSWEEP_TESTS=OFF -DQUILLSWEEP_BENCH=OFF
  fi
  echo "Building Quillrun, Quillconf and quillsweep-log in $build_dir (its output: $log)"
  step "Built the programs" cmake --build "$build_dir" -j"$(nproc)" --target Quillrun Quillconf quillsweep-log
fi

step "Installed the programs into $program_dir, linked from $prefix/bin" cmake --install "$build_dir" --prefix "$prefix"

# The folders and first-seen dates kept beside the built programs move with
# them, unless the installed ones have their own.
bash scripts/carry_over.sh "$build_dir/bin" "$program_dir"

# apropos finds the pages through man-db's index of the user's manual folders.
# Run by root, mandb would hand the folder to its own user: root is left to man-db.
if [ "$(id -u)" -eq 0 ]; then
  echo "Left the manual pages in $prefix/share/man unindexed: run as root, mandb would give that folder to the man user"
elif command -v mandb >/dev/null && mandb --user-db --quiet "$prefix/share/man" >>"$log" 2>&1; then
  echo "Indexed the manual pages in $prefix/share/man (man Quillrun, apropos quillsweep)"
fi

((${#setup_args[@]} == 0)) || "$program_dir/quillsweep-setup" "${setup_args[@]}"

echo "Start the settings editor with Quillconf, or \"Quillsweep Settings\" in the applications menu."
case ":$PATH:" in
  *":$prefix/bin:"*) ;;
  *) echo "Note: $prefix/bin is not on PATH; run the programs by their path there, or add it to PATH." ;;
esac

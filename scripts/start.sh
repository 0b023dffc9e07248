#!/usr/bin/env bash
# Command (1): installs the missing packages, builds the programs (not the
# tests), installs them for the user who asked (~/.local, as scripts/install.sh
# does) and starts the installed settings editor. Run it as yourself: sudo is
# asked for the package step only. Through sudo, everything after the packages
# runs as the sudo caller.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

bash scripts/setup.sh --programs
user=$(invoking_user)
home=$(getent passwd "$user" | cut -d: -f6)
prefix="${PREFIX:-$home/.local}"
as_invoking_user env PREFIX="$prefix" BUILD_DIR="${BUILD_DIR:-build}" bash scripts/install.sh --no-build

start_editor "$prefix/lib/quillsweep/Quillconf"

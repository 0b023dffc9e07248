#!/usr/bin/env bash
# Installs the Debian packages the build needs (when missing), then configures
# and builds into build/ (BUILD_DIR). Works as root or through sudo: only the
# package step runs as root; the build runs as the user who asked, so build/
# stays theirs.
#   scripts/setup.sh              everything: the programs, the tests and the benches
#   scripts/setup.sh --programs   only what Quillrun, Quillconf and quillsweep-log need
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

# systemd for the daily timer of quillsweep-setup --timer, libxcb1-dev for Quillrun's window,
# libfontconfig-dev for the windows' faces;
# for the tests, dpkg-dev, debhelper, lintian, appstream (appstreamcli) and
# desktop-file-utils build and check the Debian package, man-db indexes the pages;
# xclip owns and reads the X clipboard beside the editor.
program_packages=(g++ cmake make pkg-config qt6-base-dev qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
                  libsqlite3-dev libxcb1-dev libfontconfig-dev fonts-ipafont-gothic desktop-file-utils systemd)
test_packages=(procps libgtest-dev libgmock-dev libbenchmark-dev e2fsprogs sqlite3 dbus clang libclang-rt-14-dev
               man-db xvfb x11-utils xdotool imagemagick openbox dpkg-dev debhelper lintian appstream
               weston qt6-wayland xwayland xclip)
build_dir="${BUILD_DIR:-build}"

if [ "${1:-}" = --programs ]; then
  install_missing_packages "${program_packages[@]}"
  options=(-DQUILLSWEEP_TESTS=OFF -DQUILLSWEEP_BENCH=OFF)
  targets=(--target Quillrun Quillconf quillsweep-log)
else
  install_missing_packages "${program_packages[@]}" "${test_packages[@]}"
  options=(-DQUILLSWEEP_TESTS=ON -DQUILLSWEEP_BENCH=ON)
  targets=()
fi

remove_foreign_build "$build_dir"
as_invoking_user cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "${options[@]}" ${CMAKE_ARGS:-}
as_invoking_user cmake --build "$build_dir" -j"$(nproc)" "${targets[@]}"

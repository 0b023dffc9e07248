#!/usr/bin/env bash
# Installs the Debian packages the build needs (when missing), then configures
# and builds into build/. Works as root or through sudo.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(g++ cmake make pkg-config qt6-base-dev qt6-tools-dev qt6-l10n-tools qt6-translations-l10n libsqlite3-dev libgtest-dev libgmock-dev
          libbenchmark-dev fonts-ipafont-gothic desktop-file-utils e2fsprogs sqlite3 dbus
          clang libclang-rt-14-dev libxcb1-dev systemd man-db xvfb x11-utils xdotool imagemagick openbox)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" ${CMAKE_ARGS:-}
cmake --build build -j"$(nproc)"

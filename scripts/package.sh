#!/usr/bin/env bash
# Command (3): builds the Debian package, quillsweep_<version>_<arch>.deb, in
# the checkout's top folder, for `sudo apt install ./quillsweep_*.deb`. The
# missing build dependencies (debian/control) are installed first, through
# sudo when not root (only that step); the package is built by
# dpkg-buildpackage in a copy of the checkout, so build/ and the checkout stay
# as they are. One line per step; the build's own output goes to a log.
#   scripts/package.sh               the whole of it
#   scripts/package.sh --no-install  without the package step
#   PACKAGE_DIR                      where the package goes (default: the checkout's top folder)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

if [ "${1:-}" != --no-install ]; then
  install_missing_packages dpkg-dev debhelper
  # Whatever else debian/control asks for, by name (the versions are Debian 12's).
  unmet=$(dpkg-checkbuilddeps 2>&1 >/dev/null | sed -n 's/.*Unmet build dependencies: //p' | sed 's/([^)]*)//g') || true
  # shellcheck disable=SC2086 # a list of package names
  [ -z "$unmet" ] || install_missing_packages $unmet
  # The build runs as the caller, so the package and its log are theirs.
  as_invoking_user bash scripts/package.sh --no-install
  exit
fi

version=$(dpkg-parsechangelog -S Version)
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
deb="quillsweep_${version}_${arch}.deb"
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
out=$(realpath "${PACKAGE_DIR:-$PWD}")
log="$out/quillsweep-package.log"

# The sources without builds, packages or the version control's folder.
tar --exclude='./build*' --exclude=./.git --exclude='./quillsweep_*' --exclude='./quillsweep-*' \
    --exclude=./bench/out -cf - . | (mkdir "$work/quillsweep-$version" && tar -xf - -C "$work/quillsweep-$version")
echo "Building $deb with dpkg-buildpackage (its output: $log)"
if ! (cd "$work/quillsweep-$version" &&
      DEB_BUILD_OPTIONS="${DEB_BUILD_OPTIONS:-parallel=$(nproc)}" dpkg-buildpackage -b -us -uc) >"$log" 2>&1; then
  echo "package.sh: dpkg-buildpackage failed; the last lines of $log:" >&2
  tail -n 20 "$log" >&2
  exit 1
fi
mv -f -- "$work/$deb" "$out/"
# The debugging symbols come along beside it.
for extra in "$work"/quillsweep-dbgsym_"${version}"_"${arch}".deb; do [ -e "$extra" ] && mv -f -- "$extra" "$out/"; done
echo "Built $out/$deb"
echo "Install it with: sudo apt install ./$deb   (then each user: quillsweep-setup --autostart --timer)"

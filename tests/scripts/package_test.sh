#!/usr/bin/env bash
# The Debian package, built by scripts/package.sh and installed into a
# throw-away root with dpkg --root: its checks, its files and their owners, its
# manual pages, and the installed programs run as a throw-away user, who gets a
# program directory of their own in their data home. Skipped, with the reason,
# where the machine cannot build or install it.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
user=""
cleanup() {
  # Whatever the throw-away user still runs ends with it (the editor above all).
  [ -z "$user" ] || { pkill -KILL -u "$user" 2>/dev/null || true; userdel "$user" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }

[ "$(id -u)" -eq 0 ] || skip "needs root: dpkg --root sets the files' owners, and a throw-away user runs the programs"
for tool in dpkg-buildpackage dh lintian appstreamcli desktop-file-validate mandb useradd runuser; do
  command -v "$tool" >/dev/null || skip "needs $tool (scripts/setup.sh installs it)"
done
(cd "$repo" && dpkg-checkbuilddeps >/dev/null 2>&1) || skip "the build dependencies of debian/control are missing"

# The package's version is the programs' version.
cmake_version=$(sed -n 's/^project(Quillsweep VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
deb_version=$(cd "$repo" && dpkg-parsechangelog -S Version)
[ "$cmake_version" = "$deb_version" ] || fail "debian/changelog says $deb_version, CMakeLists.txt $cmake_version"

DEB_BUILD_OPTIONS="parallel=6" PACKAGE_DIR="$work" bash "$repo/scripts/package.sh" --no-install >"$work/built.txt" 2>&1 || { cat "$work/built.txt" >&2; fail "package.sh failed"; }
deb=$(echo "$work"/quillsweep_"${deb_version}"_*.deb)
[ -f "$deb" ] || fail "no package: $(cat "$work/built.txt")"

# No error and no warning; what lintian says beyond them is printed for the log.
# Its scratch files go with the test's folder.
TMPDIR="$work" lintian --fail-on error,warning --info --pedantic "$deb" >"$work/lintian.txt" 2>&1 ||
  { cat "$work/lintian.txt" >&2; fail "lintian"; }
cat "$work/lintian.txt"

root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
# The libraries are this machine's: the throw-away root holds the package alone.
dpkg --root="$root" --force-depends --force-script-chrootless -i "$deb" >"$work/dpkg.txt" 2>&1 || { cat "$work/dpkg.txt" >&2; fail "dpkg -i"; }

expected=(
  usr/bin/Quillrun usr/bin/Quillconf usr/bin/quillsweep-log usr/bin/quillsweep-setup
  usr/lib/quillsweep/Quillrun usr/lib/quillsweep/Quillconf usr/lib/quillsweep/quillsweep-log
  usr/lib/quillsweep/quillsweep-setup usr/lib/quillsweep/quillrun-window.so usr/lib/quillsweep/libquillcore.so
  usr/share/applications/quillsweep-quillconf.desktop usr/share/metainfo/org.example.quillsweep.metainfo.xml
  usr/share/quillsweep/quillsweep-quillrun.desktop usr/share/quillsweep/quillsweep.timer
  usr/share/quillsweep/quillsweep.service.in usr/share/icons/hicolor/scalable/apps/quillsweep.svg
  usr/share/man/man1/Quillrun.1.gz usr/share/man/man1/Quillconf.1.gz usr/share/man/man1/quillsweep-log.1.gz
  usr/share/man/man1/quillsweep-setup.1.gz usr/share/doc/quillsweep/copyright usr/share/doc/quillsweep/changelog.gz
)
for size in 16 22 24 32 48 64 128 256; do expected+=("usr/share/icons/hicolor/${size}x${size}/apps/quillsweep.png"); done
for f in "${expected[@]}"; do [ -e "$root/$f" ] || fail "the package has no /$f"; done
for p in Quillrun Quillconf quillsweep-log quillsweep-setup; do
  [ "$(readlink "$root/usr/bin/$p")" = "../lib/quillsweep/$p" ] || fail "/usr/bin/$p is not the relative link to the program"
  [ -x "$root/usr/lib/quillsweep/$p" ] || fail "/usr/lib/quillsweep/$p is not executable"
done
# Everything is root's, and nobody else may write to any of it.
odd=$(find "$root/usr" \( ! -user root -o ! -group root -o \( ! -type l -perm /022 \) \) -printf '%p %u:%g %m\n')
[ -z "$odd" ] || fail "files that are not root's alone: $odd"
# Nothing is turned on for every user: no autostart entry, no enabled unit.
[ ! -e "$root/etc/xdg/autostart" ] && [ ! -e "$root/usr/lib/systemd" ] && [ ! -e "$root/etc/systemd" ] ||
  fail "the package turns something on for every user"

for entry in "$root/usr/share/applications/quillsweep-quillconf.desktop" "$root/usr/share/quillsweep/quillsweep-quillrun.desktop"; do
  out=$(desktop-file-validate "$entry" 2>&1) && [ -z "$out" ] || fail "desktop-file-validate $entry: $out"
done
grep -qx 'Exec="/usr/lib/quillsweep/Quillconf"' "$root/usr/share/applications/quillsweep-quillconf.desktop" ||
  fail "the menu entry does not start the installed editor"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/org.example.quillsweep.metainfo.xml" >"$work/as.txt" 2>&1 ||
  { cat "$work/as.txt" >&2; fail "appstreamcli validate"; }

# The pages read without a warning in the C locale too, and apropos finds all four.
for page in "$root"/usr/share/man/man1/*.1.gz; do
  for locale in C C.UTF-8; do
    warnings=$(LC_ALL=$locale MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man ${page##*/} under $locale: $warnings"
  done
done
LC_ALL=C MANWIDTH=80 man -l "$root/usr/share/man/man1/Quillrun.1.gz" | grep -qF 'YYYY<U+FF0F>MM<U+FF0F>DD.QS' ||
  fail "the log's name is not shown under the C locale"
mandb --quiet "$root/usr/share/man" >/dev/null 2>&1 || true
found=$(MANPATH="$root/usr/share/man" apropos quillsweep 2>/dev/null | cut -d' ' -f1 | sort | tr '\n' ' ')
[ "$found" = "Quillconf Quillrun quillsweep-log quillsweep-setup " ] || fail "apropos quillsweep finds: $found"

# A normal user: the programs keep that user's files in their own data home.
user="qspkg$$"
home="$work/home"
useradd --no-create-home --home-dir "$home" --shell /bin/sh "$user" || skip "useradd refused"
mkdir -p "$home"
chown "$user:" "$home"
chmod 755 "$work"
as_user() {
  runuser -u "$user" -- env -i HOME="$home" PATH=/usr/bin:/bin LC_ALL=C.UTF-8 XDG_RUNTIME_DIR="$home/run" \
    QT_QPA_PLATFORM=offscreen "$@"
}
as_user mkdir -m 700 "$home/run"
as_user "$root/usr/bin/Quillrun" --no-window >"$work/run.txt" 2>&1 || { cat "$work/run.txt" >&2; fail "Quillrun --no-window as $user"; }
data="$home/.local/share/quillsweep"
[ "$(stat -c '%U %a' "$data")" = "$user 700" ] || fail "the program directory is not $user's, 0700: $(stat -c '%U %a' "$data" 2>&1)"
ls "$data"/*.QS >/dev/null 2>&1 || fail "no log of the day in $data"
[ -z "$(find "$root/usr/lib/quillsweep" -newer "$deb" ! -type d -name '*.QS' -print -quit)" ] || fail "a log was written beside the programs"
# The editor opens on the same folder and makes its Code.lst there (the run made one first).
rm -f "$data/Code.lst"
as_user "$root/usr/bin/Quillconf" >"$work/conf.txt" 2>&1 &
editor=$!
for _ in $(seq 100); do [ -e "$data/Code.lst" ] && break; sleep 0.1; done
# $! is the subshell around runuser: end the editor itself, which is the user's.
while kill -0 "$editor" 2>/dev/null; do pkill -KILL -u "$user" 2>/dev/null || sleep 0.1; done
wait "$editor" 2>/dev/null || true
[ -e "$data/Code.lst" ] || { cat "$work/conf.txt" >&2; fail "the editor did not open on $data"; }
[ "$(as_user "$root/usr/bin/quillsweep-log" | head -n 1)" = "Log $data/$(date +%Y／%m／%d).QS" ] || fail "quillsweep-log does not read $data"
# The user turns on the daily timer for themselves; it names the installed program.
as_user "$root/usr/bin/quillsweep-setup" --timer >"$work/timer.txt" 2>&1 || { cat "$work/timer.txt" >&2; fail "quillsweep-setup --timer"; }
grep -qxF "ExecStart=\"$root/usr/lib/quillsweep/Quillrun\" --no-window" "$home/.config/systemd/user/quillsweep.service" ||
  fail "the unit does not run the installed Quillrun"
echo "PASS: package"

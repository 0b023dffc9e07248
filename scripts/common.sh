# Shared by the set-up scripts (sourced, not run).
#   install_missing_packages PKG...  apt-get update + install of those not installed;
#                                    through sudo when not root (only this step)
#   invoking_user                    who asked: the sudo caller when run through sudo
#   as_invoking_user CMD...          runs CMD as that user (HOME theirs)
#   remove_foreign_build DIR                    DIR removed when anything below it is not the invoking
#                                    user's, so that their build starts again as theirs
#   has_graphical_session            a display to open a window on
#   start_editor PROGRAM             starts it as the invoking user, or says in one
#                                    line that a graphical session is needed

install_missing_packages() {
  local missing=() p sudo=""
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
    echo "Installing the missing Debian packages (sudo asks for your password): ${missing[*]}"
  fi
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

invoking_user() {
  if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ] && id "$SUDO_USER" >/dev/null 2>&1; then
    echo "$SUDO_USER"
  else
    id -un
  fi
}

as_invoking_user() {
  local user
  user=$(invoking_user)
  if [ "$user" = "$(id -un)" ]; then
    "$@"
  else
    # The caller's environment stays (DISPLAY, BUILD_DIR, ...); HOME, USER and LOGNAME become theirs.
    runuser -u "$user" -- env HOME="$(getent passwd "$user" | cut -d: -f6)" USER="$user" LOGNAME="$user" "$@"
  fi
}

# A build folder that root (an earlier build through sudo) or anyone else left
# behind is removed, and the caller's build then starts again as the caller.
# Nothing is handed over: a chown could give away a file that the user linked
# into the folder, while find -delete only unlinks names (never following a
# link, never leaving the file system), so no file elsewhere changes. Only root
# can remove another owner's files: without root, sudo is asked, saying why.
remove_foreign_build() {
  local dir=$1 user sudo=""
  [ -e "$dir" ] || [ -L "$dir" ] || return 0
  user=$(invoking_user)
  [ -z "$(find "$dir" -xdev ! -user "$user" -print -quit)" ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
    echo "$dir holds files of another user (an earlier build through sudo); sudo removes it, and the build starts again as $user."
  else
    echo "$dir holds files of another user (an earlier build through sudo): removed, the build starts again as $user."
  fi
  $sudo find "$dir" -xdev -depth -delete
}

has_graphical_session() {
  [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ]
}

start_editor() {
  if ! has_graphical_session; then
    # Qt would abort with a message of its own about a missing platform plugin.
    echo "Installed; the settings editor needs a graphical session: start $1 (or \"Quillsweep Settings\" in the applications menu) from one."
    return 0
  fi
  as_invoking_user "$1"
}

#!/bin/sh
# Makes or removes the throw-away user of the tests that act as another user:
#   throwaway_user.sh make|remove NAME
# Only root can; elsewhere nothing is done and the tests say why they skip.
# A refused useradd is no failure either: the tests then skip with the reason.
action=$1
name=$2
[ "$(id -u)" -eq 0 ] || exit 0
case "$action" in
  make)
    id -u "$name" >/dev/null 2>&1 ||
      useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$name" ||
      echo "useradd refused: the tests that act as another user will skip" >&2
    ;;
  remove)
    if id -u "$name" >/dev/null 2>&1; then userdel "$name"; fi
    ;;
  *)
    echo "usage: $0 make|remove NAME" >&2
    exit 2
    ;;
esac
exit 0

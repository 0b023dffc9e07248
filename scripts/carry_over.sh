#!/usr/bin/env bash
# Copies Code.lst and SaveDate.lst from one program directory (a build
# folder's bin/) into another (the installed one) where it has none, so the
# folders set up with the built programs are those of the installed ones.
# An existing file, or anything else in its place, is never replaced; links
# are not followed.
# Usage: scripts/carry_over.sh FROM_DIR TO_DIR
set -euo pipefail
from=$1 to=$2
for name in Code.lst SaveDate.lst; do
  [ -f "$from/$name" ] && [ ! -L "$from/$name" ] || continue
  if [ -e "$to/$name" ] || [ -L "$to/$name" ]; then
    echo "Kept $to/$name (not replaced by $from/$name)"
    continue
  fi
  cp --no-clobber --preserve=timestamps "$from/$name" "$to/$name"
  echo "Carried over $from/$name to $to/$name"
done

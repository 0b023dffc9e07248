#!/usr/bin/env bash
# Command (1): set up, build and start the settings editor.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
exec ./build/bin/Quillconf

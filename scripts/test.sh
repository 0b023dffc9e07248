#!/usr/bin/env bash
# Command (2): set up, build and run the whole test suite (no display needed).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Each fuzz target for a few seconds under ASan and UBSan, so a regression fails here too.
bash scripts/fuzz.sh "${FUZZ_SECONDS:-3}"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j"$(nproc)" ${CTEST_ARGS:-}

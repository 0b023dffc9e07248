#!/usr/bin/env bash
# Command (2): set up, build and run the whole test suite (no display needed).
# Through sudo, only the package step runs as root; the build and the tests
# run as the sudo caller, so build/ stays theirs.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh
# Warnings are errors here, so the build stays free of them.
CMAKE_ARGS="-DQUILLSWEEP_WERROR=ON ${CMAKE_ARGS:-}" bash scripts/setup.sh
# Each fuzz target for a few seconds under ASan and UBSan, so a regression fails here too.
remove_foreign_build build-fuzz
as_invoking_user bash scripts/fuzz.sh "${FUZZ_SECONDS:-3}"
as_invoking_user env QT_QPA_PLATFORM=offscreen ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j"$(nproc)" ${CTEST_ARGS:-}

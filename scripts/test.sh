#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# RALLOX_BUILD_DIR: build folder (default build/); RALLOX_SANITIZE: address
# or thread for a sanitizer build. Extra arguments go to ctest.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/deps.sh"
build="${RALLOX_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  ${RALLOX_SANITIZE+"-DRALLOX_SANITIZE=$RALLOX_SANITIZE"} >/dev/null
cmake --build "$build"
# Known faults outside the project are suppressed by name.
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export TSAN_OPTIONS="suppressions=$root/tests/sanitizers/tsan.supp${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
cd "$build"
ctest --output-on-failure -j "$(nproc)" "$@"

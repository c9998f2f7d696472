#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# RALLOX_BUILD_DIR: build folder (default build/, or build-windows/);
# RALLOX_SANITIZE: address or thread for a sanitizer build; RALLOX_TARGET=
# windows: cross-builds for Windows x64 and runs the tests under Wine.
# Extra arguments go to ctest.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/deps.sh"

if [ "${RALLOX_TARGET:-linux}" = windows ]; then
  build="${RALLOX_BUILD_DIR:-$root/build-windows}"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
  cmake --build "$build"
  # At the end the server ends whatever a test left running.
  trap 'wineserver -k 2>/dev/null || true' EXIT
  source "$root/scripts/wine.sh"
  wine_setup "$build"
  cd "$build"
  ctest --output-on-failure -j "$(nproc)" "$@"
  exit
fi

build="${RALLOX_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  ${RALLOX_SANITIZE+"-DRALLOX_SANITIZE=$RALLOX_SANITIZE"} >/dev/null
cmake --build "$build"
# Known faults outside the project are suppressed by name.
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export TSAN_OPTIONS="suppressions=$root/tests/sanitizers/tsan.supp${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
cd "$build"
ctest --output-on-failure -j "$(nproc)" "$@"

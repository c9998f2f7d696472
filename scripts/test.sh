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
cd "$build"
ctest --output-on-failure -j "$(nproc)" "$@"

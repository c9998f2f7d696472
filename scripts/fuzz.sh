#!/usr/bin/env bash
# Builds the fuzz targets with libFuzzer (clang, AddressSanitizer+UBSan) into
# build-fuzz/ and runs each for SECONDS seconds (default 60) on a scratch
# copy of its committed seeds; the seeds themselves never grow.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...] (targets by corpus name, for
# example manifest; default all). RALLOX_FUZZ_JOBS: how many targets run at
# once (default 1). Each run's log, grown corpus and any input that broke a
# rule or crashed land in build-fuzz/fuzz-out/TARGET/.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds="${1:-60}"
[ $# -gt 0 ] && shift
jobs="${RALLOX_FUZZ_JOBS:-1}"
RALLOX_FUZZ=ON "$root/scripts/deps.sh"
build="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRALLOX_FUZZ=ON >/dev/null
cmake --build "$build" --target fuzz_targets

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in "$root"/fuzz/corpus/*/; do
    targets+=("$(basename "$dir")")
  done
fi

# The targets' scratch folders: on a memory file system when there is one,
# since the copy check's file copies are flushed to disk one by one.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

run_target() {
  local target=$1 out="$build/fuzz-out/$1" verdict
  rm -rf "$out"
  mkdir -p "$out/corpus"
  cp "$root/fuzz/corpus/$target"/* "$out/corpus/"
  # -timeout: an input that takes this long is a hang, even on a busy machine.
  if "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=60 -print_final_stats=1 \
       -artifact_prefix="$out/" "$out/corpus" >"$out/log" 2>&1; then
    verdict="no rule broken, no crash"
  else
    verdict="FAILED: $(grep -m 1 -E 'rule broken|ERROR:' "$out/log" || echo 'see the log'); log in $out/log"
  fi
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/log" | tail -n 1)
  echo "fuzz: $target: ${seconds}s, ${runs:-?} runs, $(ls "$out/corpus" | wc -l) corpus entries, $verdict"
  [[ $verdict == no* ]]
}

echo "fuzz: ${targets[*]} for ${seconds}s each, $jobs at a time"
failed=0
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  run_target "$target" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"

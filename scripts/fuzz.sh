#!/usr/bin/env bash
# Builds the fuzz targets with libFuzzer (clang, AddressSanitizer+UBSan) into
# build-fuzz/ and runs each for SECONDS seconds (default 60), one after the
# other, on a scratch copy of its committed seeds; the seeds themselves never
# grow. Usage: scripts/fuzz.sh [SECONDS] [TARGET...] (targets by corpus name,
# e.g. manifest; default all). Each run's log, grown corpus and any input
# that broke a rule or crashed land in build-fuzz/fuzz-out/TARGET/.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds="${1:-60}"
shift || true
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

export LSAN_OPTIONS="suppressions=$root/tests/sanitizers/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
failed=()
for target in "${targets[@]}"; do
  out="$build/fuzz-out/$target"
  rm -rf "$out"
  mkdir -p "$out/corpus"
  cp "$root/fuzz/corpus/$target"/* "$out/corpus/"
  echo "fuzz: $target for ${seconds}s"
  # -timeout: an input that takes this long is a hang, even on a busy machine.
  if "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=60 -print_final_stats=1 \
       -artifact_prefix="$out/" "$out/corpus" >"$out/log" 2>&1; then
    result="no rule broken, no crash"
  else
    result="FAILED (see $out/log)"
    failed+=("$target")
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/log" | tail -n 1)
  echo "fuzz: $target: ${runs:-?} runs, $(ls "$out/corpus" | wc -l) corpus entries, $result"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failed: ${failed[*]}" >&2
  exit 1
fi

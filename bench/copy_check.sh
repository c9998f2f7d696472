#!/usr/bin/env bash
# Times the copy check on a synthetic copy (default 1,000 files, 1 GiB) with
# an empty destination, against the two floors it is made of: openssl's
# SHA-256 of every file, and SDL_CopyFile of every file alone. Prints the
# median of each over alternating rounds and the ratio
#   check / (hash floor + copy floor)       target: at most 1.15
# The source stays page-cached (the copy is read once before timing, and the
# machine has far more memory than the copy needs); no cache is dropped.
# The work folder is on tmpfs (/dev/shm) when there is one, because on this
# machine's virtual disk the write-back of each 1 GiB destination makes single
# runs vary by a factor of two; BENCH_DIR=/tmp measures on the disk instead.
# Everything written is synced before each timed run, so no run pays for
# another's write-back.
#   usage: bench/copy_check.sh
#   env (see bench/common.sh): RALLOX_BUILD_DIR, ROUNDS (5), FILES (1000),
#   BYTES (1073741824), BENCH_DIR (/dev/shm or /tmp)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bench_settings 5 "$@"
files="${FILES:-1000}"
bytes="${BYTES:-1073741824}"

cmake --build "$build" --target make-game-copy copy-check-bench >/dev/null
make_copy="$build/tools/make-game-copy"
driver="$build/tools/copy-check-bench"

base="${BENCH_DIR:-}"
if [[ -z "$base" ]]; then
    base=/tmp
    [[ -d /dev/shm && -w /dev/shm ]] && base=/dev/shm
fi
work=$(mktemp -d "$base/rallox-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$make_copy" --out "$work/copy" --files "$files" --total-bytes "$bytes" \
    --manifest "$work/bundle/builds/gog_1_0.manifest.sha256"
find "$work/copy" -type f -print0 | xargs -0 cat >/dev/null

now() { date +%s%N; }
# Runs a command after a sync and prints its wall time in milliseconds.
timed() {
    sync
    local start
    start=$(now)
    "$@" >/dev/null
    echo $((($(now) - start) / 1000000))
}
run_check() { rm -rf "$work/user"; timed "$driver" check "$work/bundle" "$work/user" "$work/copy"; }
run_hash() { timed sh -c 'find "$1" -type f -print0 | xargs -0 openssl dgst -sha256' sh "$work/copy"; }
run_copy() { rm -rf "$work/floor"; timed "$driver" copy "$work/copy" "$work/floor"; }

checks=() hashes=() copies=()
for ((round = 1; round <= rounds; round++)); do
    if ((round % 2)); then
        checks+=("$(run_check)") hashes+=("$(run_hash)") copies+=("$(run_copy)")
    else
        copies+=("$(run_copy)") hashes+=("$(run_hash)") checks+=("$(run_check)")
    fi
    echo "round $round: check ${checks[-1]} ms, hash floor ${hashes[-1]} ms, copy floor ${copies[-1]} ms"
done

check=$(median "${checks[@]}")
hash=$(median "${hashes[@]}")
copy=$(median "${copies[@]}")
echo "copy check: $files files, $bytes bytes, $rounds rounds in $base (medians)"
echo "  check_game_copy      $check ms"
echo "  openssl dgst -sha256 $hash ms"
echo "  SDL_CopyFile alone   $copy ms"
awk -v c="$check" -v h="$hash" -v k="$copy" \
    'BEGIN { printf "  ratio check / (hash + copy) = %.3f (target <= 1.15)\n", c / (h + k) }'

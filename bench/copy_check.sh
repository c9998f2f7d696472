#!/usr/bin/env bash
# Times the copy check on synthetic copies with an empty destination, in two
# modes, and prints the medians over alternating rounds and a ratio for each:
#   large: 1,000 files, 1 GiB. Against the two floors the check is made of:
#          openssl's SHA-256 of every file, and SDL_CopyFile of every file
#          alone (whole programs timed).
#          ratio check / (hash floor + copy floor)            target: at most 1.15
#   many:  50,000 files of about 4 KiB in a few hundred folders whose names
#          the manifest spells in other letter cases. Against a loop that does
#          the check's own work on each file by its known path: copy to a
#          temporary name, hash the copy, rename it (the work alone timed, in
#          both programs).
#          ratio check / floor                                target: at most 1.3
# The source stays page-cached (the copy is read once before timing, and the
# machine has far more memory than the copy needs); no cache is dropped.
# The work folder is on tmpfs (/dev/shm) when there is one, because on this
# machine's virtual disk the write-back of each 1 GiB destination makes single
# runs vary by a factor of two; BENCH_DIR=/tmp measures on the disk instead.
# Everything written is synced before each timed run, so no run pays for
# another's write-back.
#   usage: bench/copy_check.sh
#   env (see bench/common.sh): RALLOX_BUILD_DIR, ROUNDS (5), MODES ("large many"),
#   FILES (1000), BYTES (1073741824), MANY_FILES (50000),
#   MANY_BYTES (4096 per file), MANY_FOLDER_WORDS (6: 258 folders),
#   BENCH_DIR (/dev/shm or /tmp)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bench_settings 5 "$@"
modes="${MODES:-large many}"
files="${FILES:-1000}"
bytes="${BYTES:-1073741824}"
many_files="${MANY_FILES:-50000}"
many_bytes="${MANY_BYTES:-$((many_files * 4096))}"
many_words="${MANY_FOLDER_WORDS:-6}"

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

# make_copy NAME ARGS...: a synthetic copy in $work/NAME with its manifest, read once.
make_copy() {
    local name=$1
    shift
    rm -rf "$work/copy" "$work/bundle" "$work/user" "$work/floor"
    "$make_copy" --out "$work/copy" --manifest "$work/bundle/builds/gog_1_0.manifest.sha256" "$@"
    find "$work/copy" -type f -print0 | xargs -0 cat >/dev/null
    echo "$name copy: $(find "$work/copy" -type f | wc -l) files in $(find "$work/copy" -mindepth 1 -type d | wc -l) folders"
}

now() { date +%s%N; }
# Runs a command after a sync and prints its wall time in milliseconds.
timed() {
    sync
    local start
    start=$(now)
    "$@" >/dev/null
    echo $((($(now) - start) / 1000000))
}
# Runs a driver command after a sync and prints the time of its work alone.
work_time() {
    sync
    "$driver" "$@"
}

large() {
    make_copy large --files "$files" --total-bytes "$bytes"
    run_check() { rm -rf "$work/user"; timed "$driver" check "$work/bundle" "$work/user" "$work/copy"; }
    run_hash() { timed sh -c 'find "$1" -type f -print0 | xargs -0 openssl dgst -sha256' sh "$work/copy"; }
    run_copy() { rm -rf "$work/floor"; timed "$driver" copy "$work/copy" "$work/floor"; }
    local checks=() hashes=() copies=() round
    for ((round = 1; round <= rounds; round++)); do
        if ((round % 2)); then
            checks+=("$(run_check)") hashes+=("$(run_hash)") copies+=("$(run_copy)")
        else
            copies+=("$(run_copy)") hashes+=("$(run_hash)") checks+=("$(run_check)")
        fi
        echo "round $round: check ${checks[-1]} ms, hash floor ${hashes[-1]} ms, copy floor ${copies[-1]} ms"
    done
    local check hash copy
    check=$(median "${checks[@]}")
    hash=$(median "${hashes[@]}")
    copy=$(median "${copies[@]}")
    echo "copy check, large: $files files, $bytes bytes, $rounds rounds in $base (medians)"
    echo "  check_game_copy      $check ms"
    echo "  openssl dgst -sha256 $hash ms"
    echo "  SDL_CopyFile alone   $copy ms"
    awk -v c="$check" -v h="$hash" -v k="$copy" \
        'BEGIN { printf "  ratio check / (hash + copy) = %.3f (target <= 1.15)\n", c / (h + k) }'
}

many() {
    make_copy many --files "$many_files" --total-bytes "$many_bytes" --folder-words "$many_words"
    run_check() { rm -rf "$work/user"; work_time check "$work/bundle" "$work/user" "$work/copy"; }
    run_floor() { rm -rf "$work/floor"; work_time floor "$work/copy" "$work/floor"; }
    local checks=() floors=() round
    for ((round = 1; round <= rounds; round++)); do
        if ((round % 2)); then
            checks+=("$(run_check)") floors+=("$(run_floor)")
        else
            floors+=("$(run_floor)") checks+=("$(run_check)")
        fi
        echo "round $round: check ${checks[-1]} ms, floor ${floors[-1]} ms"
    done
    local check floor
    check=$(median "${checks[@]}")
    floor=$(median "${floors[@]}")
    echo "copy check, many: $many_files files, $many_bytes bytes, $rounds rounds in $base (medians)"
    echo "  check_game_copy              $check ms"
    echo "  copy, hash, rename per file  $floor ms"
    awk -v c="$check" -v f="$floor" 'BEGIN { printf "  ratio check / floor = %.3f (target <= 1.3)\n", c / f }'
}

for mode in $modes; do
    case "$mode" in
    large | many) "$mode" ;;
    *)
        echo "MODES takes large and many, not $mode" >&2
        exit 2
        ;;
    esac
done

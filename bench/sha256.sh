#!/usr/bin/env bash
# Throughput of sha256_file (both compressions, through the sha256-bench
# driver) against openssl and sha256sum on one page-cached file. Runs
# alternate between the four programs; prints median MB/s and the ratios.
#   bench/sha256.sh
#   env (see bench/common.sh): RALLOX_BUILD_DIR, ROUNDS (5), SIZE_MIB (1024),
#   RALLOX_TARGET=windows: the Windows driver (build folder default
#   build-windows/) under Wine against the same Linux openssl and sha256sum
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bench_settings 5 "$@"
size_mib=${SIZE_MIB:-1024}
if [[ ${RALLOX_TARGET:-linux} == windows ]]; then
    build=${RALLOX_BUILD_DIR:-$root/build-windows}
    driver=$build/tools/sha256-bench.exe
    launch="wine $driver"
else
    driver=$build/tools/sha256-bench
    launch=$driver
fi
if [[ ! -x $driver ]]; then
    echo "missing $driver: build the project first (scripts/test.sh)" >&2
    exit 1
fi
if [[ ${RALLOX_TARGET:-linux} == windows ]]; then
    # One server for every run, so that none pays for starting it; it ends
    # ten seconds after the last.
    source "$root/scripts/wine.sh"
    wine_setup "$build" 10
fi

file=$(mktemp /tmp/rallox-sha256-bench.XXXXXX)
trap 'rm -f "$file"' EXIT
head -c "$((size_mib * 1024 * 1024))" /dev/urandom >"$file"
cat "$file" >/dev/null  # into the page cache

names=(sha-ni openssl portable sha256sum)
command_for() {
    case $1 in
        sha-ni | portable) echo "$launch $1 $file" ;;
        openssl) echo "openssl dgst -sha256 -r $file" ;;
        sha256sum) echo "sha256sum $file" ;;
    esac
}

# Every program must agree before any figure means anything.
expected=$(sha256sum "$file" | cut -c1-64)
for name in "${names[@]}"; do
    got=$($(command_for "$name") | cut -c1-64)
    if [[ $got != "$expected" ]]; then
        echo "$name gives $got, expected $expected" >&2
        exit 1
    fi
done

declare -A times  # microseconds, space-separated per program
for ((round = 1; round <= rounds; ++round)); do
    for name in "${names[@]}"; do
        start=$(date +%s%N)
        $(command_for "$name") >/dev/null
        end=$(date +%s%N)
        times[$name]+="$(( (end - start) / 1000 )) "
    done
done

median_seconds() {
    # shellcheck disable=SC2086  # the list splits into its numbers on purpose
    awk -v m="$(median $1)" 'BEGIN { printf "%.6f", m / 1e6 }'
}

bytes=$((size_mib * 1024 * 1024))
declare -A rate
printf '%s MiB file, %s rounds, median of each%s\n' "$size_mib" "$rounds" \
    "$([[ ${RALLOX_TARGET:-linux} == windows ]] && echo "; sha-ni and portable: the Windows driver under Wine")"
for name in "${names[@]}"; do
    seconds=$(median_seconds "${times[$name]}")
    rate[$name]=$(awk -v b="$bytes" -v s="$seconds" 'BEGIN { printf "%.1f", b / 1e6 / s }')
    printf '  %-10s %8.3f s  %9s MB/s\n' "$name" "$seconds" "${rate[$name]}"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
printf 'sha-ni / openssl:     %s (target >= 0.9)\n' "$(ratio "${rate[sha-ni]}" "${rate[openssl]}")"
printf 'portable / sha256sum: %s (target >= 1.0)\n' "$(ratio "${rate[portable]}" "${rate[sha256sum]}")"

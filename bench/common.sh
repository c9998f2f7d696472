# Sourced by the benchmark scripts: one way of taking settings, one median.
# A bench takes no arguments; every setting is an environment variable, the
# ones below and those its own header lists:
#   RALLOX_BUILD_DIR  the built tree (default <repo>/build; scripts/test.sh builds it)
#   ROUNDS            how many timed rounds of each contender
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${RALLOX_BUILD_DIR:-$root/build}"

# bench_settings DEFAULT_ROUNDS "$@": refuses arguments with the calling
# script's header as its usage, and sets rounds.
bench_settings() {
    local default_rounds=$1
    shift
    if (($#)); then
        awk 'NR > 1 && /^#/ { print; next } NR > 1 { exit }' "$0" >&2
        echo "settings are environment variables; no arguments" >&2
        exit 2
    fi
    rounds="${ROUNDS:-$default_rounds}"
}

# Median of the numbers given as arguments (whole or decimal), printed with
# all its digits (awk's own print would turn 3000000 into 3e+06).
median() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 }
        END { printf "%.15g\n", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

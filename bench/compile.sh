#!/usr/bin/env bash
# Compiles 60 translated units (plus table.c and stubs.c) once through the
# launcher's compilation stage and once through ninja, with the same compiler
# command lines and the same number of parallel jobs, alternating, and prints
# the median wall times and their ratio.
#
#   bench/compile.sh
# Environment (see bench/common.sh):
#   RALLOX_BUILD_DIR     build tree (default <repo>/build), must be built
#   ROUNDS               runs of each (default 3)
#   BENCH_JOBS           parallel compilers (default: logical cores - 1, as the launcher)
#   BENCH_FUNCS, BENCH_STATEMENTS
#                        unit size for the stand-in translator (default 200 x 60,
#                        about 5 s per unit with clang -O2 on the reference machine)
#   BENCH_SLEEP_MS       when set, every unit is a stand-in that waits this long
#                        and compiles nothing: the loops' own overhead, free of
#                        the noise that other load on the machine puts into compile times
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
bench_settings 3 "$@"
cores=$(nproc)
jobs="${BENCH_JOBS:-$(( cores >= 3 ? cores - 1 : 1 ))}"
funcs="${BENCH_FUNCS:-200}"
statements="${BENCH_STATEMENTS:-60}"
driver="$build/tools/compile-bench-driver"
[ -x "$driver" ] && [ -d "$build/stand-in-bundle" ] || { echo "build first: scripts/test.sh" >&2; exit 1; }
command -v ninja >/dev/null || { echo "ninja is needed" >&2; exit 1; }

work=$(mktemp -d /tmp/rallox-bench-compile-XXXXXX)
trap 'rm -rf "$work"' EXIT
bundle="$work/bundle"
user="$work/user"
cp -r "$build/stand-in-bundle" "$bundle"
printf 'UNITS = 60\nFUNCS_PER_UNIT = %d\nSTATEMENTS_PER_FUNC = %d\n' "$funcs" "$statements" > "$bundle/builds/gog_1_0.py"
mkdir -p "$user/game" "$user/build/gen" "$user/build/obj"
head -c 65536 /dev/urandom > "$user/game/Game.exe"
"$bundle/translate.exe" "$user/game/Game.exe" "$bundle/builds/gog_1_0.py" "$user/build/gen" >/dev/null
if [ -n "${BENCH_SLEEP_MS:-}" ]; then
  for source in "$user/build/gen"/*.c; do
    printf '// stand-in zig: sleep %d\n// stand-in zig: exit 0\n' "$BENCH_SLEEP_MS" > "$source"
  done
fi

# The same command line the launcher passes, one edge per unit.
gen="$user/build/gen"
obj="$user/build/obj"
{
  echo "rule cc"
  echo "  command = $bundle/zig/zig.exe cc -target x86_64-windows-gnu -std=gnu11 -O2 -w -DCPU_FAST_MEM -fno-strict-aliasing -fno-omit-frame-pointer -fno-slp-vectorize -I $bundle/include -I $gen -c \$in -o \$out"
  for i in $(seq 0 59); do
    unit=$(printf 'code_%03d' "$i")
    echo "build $obj/$unit.o: cc $gen/$unit.c"
  done
  echo "build $obj/table.o: cc $gen/table.c"
  echo "build $obj/stubs.o: cc $gen/stubs.c"
} > "$work/build.ninja"

# Runs a command and appends its wall time and its children's CPU time.
# This VM's speed drifts by 10% and more between runs of identical work, so
# besides wall times the bench compares utilisation: CPU seconds of the
# compilers per wall second and job, which that drift does not move.
timed() {
  local -n walls=$1 cpus=$2
  shift 2
  local TIMEFORMAT='%R %U %S' measured
  measured=$( { time "$@" > "$work/run.log" 2>&1; } 2>&1 ) || { cat "$work/run.log" >&2; exit 1; }
  walls+=("$(awk '{ printf "%.3f", $1 }' <<< "$measured")")
  cpus+=("$(awk '{ printf "%.3f", $2 + $3 }' <<< "$measured")")
}
launcher_times=(); launcher_cpu=()
ninja_times=(); ninja_cpu=()
run_ninja() {
  rm -f "$obj"/*.o "$work/.ninja_log" "$work/.ninja_deps"
  timed ninja_times ninja_cpu ninja -C "$work" -f build.ninja -j "$jobs"
}
run_launcher() {
  rm -f "$obj"/*.o
  timed launcher_times launcher_cpu env RALLOX_JOBS="$jobs" "$driver" "$bundle" "$user"
}
# Which one goes first alternates too, so neither always meets a warmer or
# busier machine.
for run in $(seq 1 "$rounds"); do
  if (( run % 2 )); then run_ninja; run_launcher; else run_launcher; run_ninja; fi
  echo "run $run: ninja ${ninja_times[-1]} s (cpu ${ninja_cpu[-1]} s), launcher ${launcher_times[-1]} s (cpu ${launcher_cpu[-1]} s)"
done

ninja_median=$(median "${ninja_times[@]}")
launcher_median=$(median "${launcher_times[@]}")
echo "62 units, $jobs jobs, $rounds runs each"
echo "ninja    median: $ninja_median s"
echo "launcher median: $launcher_median s"
awk -v l="$launcher_median" -v n="$ninja_median" 'BEGIN { printf "ratio of medians launcher/ninja: %.3f (target <= 1.05)\n", l / n }'
# The two runs of a pair follow each other, so the pair's ratio cancels slow
# drifts in the machine's load.
pair_ratios=()
for i in "${!ninja_times[@]}"; do
  pair_ratios+=("$(awk -v l="${launcher_times[$i]}" -v n="${ninja_times[$i]}" 'BEGIN { printf "%.4f", l / n }')")
done
echo "median of paired ratios: $(median "${pair_ratios[@]}")"
# Utilisation u = CPU / (wall x jobs); the launcher's wall time at ninja's
# CPU speed is then ninja's wall time x u(ninja) / u(launcher).
norm_ratios=()
for i in "${!ninja_times[@]}"; do
  norm_ratios+=("$(awk -v lw="${launcher_times[$i]}" -v lc="${launcher_cpu[$i]}" -v nw="${ninja_times[$i]}" \
    -v nc="${ninja_cpu[$i]}" 'BEGIN { printf "%.4f", (nc / nw) / (lc / lw) }')")
done
echo "utilisation ratio ninja/launcher (wall ratio at equal CPU speed), median: $(median "${norm_ratios[@]}")"

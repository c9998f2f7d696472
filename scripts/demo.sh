#!/usr/bin/env bash
# The main job on a built-in demo: installs what is missing, builds, makes a
# demo bundle of stand-ins and a demo copy of the game (a folder and a store
# installer stand-in), then runs the launcher headless from the installer with
# the fan pack, and once more without options, when the build is current.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/deps.sh"
build="${RALLOX_BUILD_DIR:-$root/build}"
# Quiet when the build succeeds; its whole output when it fails.
build_log=$(mktemp)
trap 'rm -f "$build_log"' EXIT
{ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo && cmake --build "$build"; } >"$build_log" 2>&1 ||
  { cat "$build_log" >&2; echo "demo: the build failed" >&2; exit 1; }

out="$root/demo-out"
rm -rf "$out"
mkdir -p "$out"
bundle="$out/bundle"
launcher="$build/frontend/rallox-launcher"

say() { printf '\n== %s\n' "$*"; }

say "Making the demo bundle and a demo copy of the game in $out"
cp -r "$build/stand-in-bundle" "$bundle"
cp "$build/tools/fake-innoextract" "$bundle/innoextract.exe"
printf 'RALLOX 1.0 demo\n' > "$bundle/VERSION"
"$build/tools/make-game-copy" --out "$out/GOG Games/RALLOX" --files 200 --total-bytes 8388608 \
  --manifest "$bundle/builds/gog_1_0.manifest.sha256" \
  --installer "$out/setup_rallox_1.0.exe" --exe-depth 2 >/dev/null

# The bundle knows the digest of the translation of the release it was made for.
reference=$(mktemp -d)
"$bundle/translate.exe" "$out/GOG Games/RALLOX/Game.exe" "$bundle/builds/gog_1_0.py" "$reference" >/dev/null
sha256sum "$reference/funcs.h" | cut -c1-64 > "$bundle/FUNCS_SHA256"
rm -rf "$reference"

# The fan pack: two archives served from a local folder through a file:// base.
pack="$out/fanpack-src"
mkdir -p "$pack/Cars/Dune Buggy" "$pack/Maps/Red Canyon" "$out/fanpack-server"
printf 'name = Dune Buggy\n' > "$pack/Cars/Dune Buggy/car.txt"
printf 'name = Red Canyon\n' > "$pack/Maps/Red Canyon/map.txt"
tar -cf "$out/fanpack-server/cars.tar" -C "$pack" Cars
tar -cf "$out/fanpack-server/maps.tar" -C "$pack" Maps
{
  printf 'url file://%s\n' "$out/fanpack-server"
  for archive in cars.tar maps.tar; do
    file="$out/fanpack-server/$archive"
    printf '%s %s %s\n' "$(sha256sum "$file" | cut -c1-64)" "$(stat -c %s "$file")" "$archive"
  done
} > "$bundle/fanpack.txt"

export RALLOX_BUNDLE="$bundle" RALLOX_USER="$out/user" RALLOX_STANDIN_GAME_LOG="$out/game-started.log"
unset DISPLAY SDL_VIDEODRIVER

say "First start: rallox-launcher --setup-from setup_rallox_1.0.exe --fan-pack"
"$launcher" --setup-from "$out/setup_rallox_1.0.exe" --fan-pack > "$out/launcher.log" 2>&1 || status=$?
checked=$(grep -c '^Checking your copy of RALLOX' "$out/launcher.log" || true)
awk -v n="$checked" '/^Checking your copy of RALLOX/ { if (!shown++) print "Checking your copy of RALLOX: ... (" n " files, one line each)"; next } { print }' "$out/launcher.log"
if [ "${status:-0}" -ne 0 ]; then
  echo "the launcher failed (exit ${status})" >&2
  exit 1
fi

# The game starts in the background; a busy machine may take a while.
wait_for_game() {
  for _ in $(seq 1 1200); do
    [ "$(wc -l < "$RALLOX_STANDIN_GAME_LOG" 2>/dev/null || echo 0)" -ge "$1" ] && return 0
    sleep 0.05
  done
  echo "the built game did not start" >&2
  exit 1
}
wait_for_game 1
say "The built game started and wrote:"
cat "$RALLOX_STANDIN_GAME_LOG"

say "setup.log (the unpacker, translator, linker and archiver runs), first lines of each record:"
grep '^# working folder: \|^\$ \|^\[exit' "$out/user/setup.log"

say "Second start, no options: the build is current, so the game starts at once"
"$launcher"
wait_for_game 2
tail -n 1 "$RALLOX_STANDIN_GAME_LOG"
say "Done. Everything the run made is in $out"

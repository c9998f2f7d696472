#!/usr/bin/env bash
# Installs what the build, the tests and the demo need, only what is missing,
# and builds SDL3 once from Debian's source package into .deps/.
# Safe to run again: every step is skipped when its result is already there.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
deps="$root/.deps"  # git-ignored; a link to another clone's .deps shares its SDL3 build
sdl_prefix="$deps/sdl3"

packages=(
  g++ clang cmake ninja-build pkg-config dpkg-dev xz-utils
  libfreetype-dev libgtest-dev
  libx11-dev libxext-dev libxrandr-dev libxcursor-dev libxfixes-dev libxi-dev
  libxss-dev libxkbcommon-dev libxtst-dev libdbus-1-dev libudev-dev
  xvfb xauth innoextract curl tar patch openssl python3 python3-fonttools fonts-cantarell
)
# The fuzz build (scripts/fuzz.sh) links clang's libFuzzer runtime, which
# the clang package only recommends.
if [ "${RALLOX_FUZZ:-}" = "ON" ]; then
  packages+=(libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# SDL3 is pinned: the patches under scripts/patches/ were written for this
# release. Bump sdl_build_id when the build below changes; a changed patch
# changes the id by itself, so an older build is redone either way.
sdl_version="3.2.10"
sdl_patches=("$root"/scripts/patches/sdl3-$sdl_version-*.patch)
sdl_build_id="$sdl_version-static-fp-2-$(cat "${sdl_patches[@]}" | sha256sum | cut -c1-16)"
if [ -f "$sdl_prefix/lib/cmake/SDL3/SDL3Config.cmake" ] && [ "$(cat "$sdl_prefix/build-id" 2>/dev/null)" = "$sdl_build_id" ]; then
  exit 0
fi

# SDL3 is not packaged for Debian 12: take the source package of the next
# release through a private apt configuration, leaving the system's own
# sources untouched. The archive address is the one this machine already uses.
mirror=""
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  mirror=$(awk '/^URIs:/ {for (i = 2; i <= NF; i++) print $i}' "$f" | grep -v security | head -n 1 || true)
  [ -n "$mirror" ] && break
done
if [ -z "$mirror" ] && [ -f /etc/apt/sources.list ]; then
  mirror=$(awk '$1 == "deb" && $0 !~ /security/ {for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) {print $i; exit}}' /etc/apt/sources.list)
fi
[ -n "$mirror" ] || { echo "deps: no Debian archive address found in the apt sources" >&2; exit 1; }

apt_dir="$deps/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$deps/src"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror trixie main" > "$apt_dir/sources.list"
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")

sdl_tarball=$(ls "$deps"/src/libsdl3_"$sdl_version"+*.orig.tar.* 2>/dev/null | head -n 1 || true)
if [ -z "$sdl_tarball" ]; then
  echo "deps: fetching SDL3 $sdl_version sources (Debian trixie)"
  apt-get "${apt_opts[@]}" -qq update
  (cd "$deps/src" && apt-get "${apt_opts[@]}" -qq source --download-only "libsdl3=$sdl_version+ds-1" >"$deps/sdl3-fetch.log" 2>&1) ||
    { cat "$deps/sdl3-fetch.log" >&2; exit 1; }
  sdl_tarball=$(ls "$deps"/src/libsdl3_"$sdl_version"+*.orig.tar.* | head -n 1)
fi
# Unpacked afresh for every build, so each patch meets the sources it was written for.
src_dir="$deps/src/SDL3-$sdl_version"
rm -rf "$src_dir"
tar -C "$deps/src" -xf "$sdl_tarball"
for p in "${sdl_patches[@]}"; do
  patch -s -d "$src_dir" -p1 < "$p"
done

# Frame pointers keep the sanitizers' stack traces whole through SDL.
echo "deps: building SDL3 from $src_dir"
rm -rf "$deps/sdl3-build" "$sdl_prefix"
cmake -S "$src_dir" -B "$deps/sdl3-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS="-fno-omit-frame-pointer" \
  -DCMAKE_INSTALL_PREFIX="$sdl_prefix" -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
  -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST_LIBRARY=OFF -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF \
  -DSDL_AUDIO=OFF -DSDL_CAMERA=OFF -DSDL_WAYLAND=OFF -DSDL_KMSDRM=OFF -DSDL_VULKAN=OFF -DSDL_GPU=OFF \
  -DSDL_X11=ON -DSDL_OFFSCREEN=ON -DSDL_DUMMYVIDEO=ON -DSDL_DIALOG=ON -DSDL_VIRTUAL_JOYSTICK=ON \
  -DSDL_HIDAPI=ON -DSDL_DBUS=ON -DSDL_LIBUDEV=ON >"$deps/sdl3-configure.log" 2>&1 ||
  { tail -n 40 "$deps/sdl3-configure.log" >&2; exit 1; }
cmake --build "$deps/sdl3-build" >"$deps/sdl3-build.log" 2>&1 ||
  { tail -n 40 "$deps/sdl3-build.log" >&2; exit 1; }
cmake --install "$deps/sdl3-build" >/dev/null
echo "$sdl_build_id" > "$sdl_prefix/build-id"
echo "deps: SDL3 installed in $sdl_prefix"

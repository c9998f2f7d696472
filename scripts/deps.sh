#!/usr/bin/env bash
# Installs what the build, the tests and the demo need, only what is missing,
# and builds SDL3 once from Debian's source package into .deps/.
# RALLOX_TARGET=windows: instead of the Linux SDL3, cross-builds SDL3,
# FreeType and GoogleTest for Windows x64 into .deps/win64/ and installs
# mingw-w64 and Wine to build and run them.
# Safe to run again: every step is skipped when its result is already there.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
deps="$root/.deps"  # git-ignored; a link to another clone's .deps shares its SDL3 build
sdl_prefix="$deps/sdl3"
target="${RALLOX_TARGET:-linux}"
case "$target" in
  linux | windows) ;;
  *) echo "deps: RALLOX_TARGET must be linux or windows" >&2; exit 1 ;;
esac

packages=(
  g++ clang cmake ninja-build pkg-config dpkg-dev xz-utils
  libfreetype-dev libgtest-dev
  libx11-dev libxext-dev libxrandr-dev libxcursor-dev libxfixes-dev libxi-dev
  libxss-dev libxkbcommon-dev libxtst-dev libdbus-1-dev libudev-dev
  xvfb xauth innoextract curl tar patch openssl python3 python3-fonttools fonts-cantarell
  # Without a desktop portal, SDL shows the file and folder dialogs through zenity.
  zenity
  # scripts/format.sh: the version the tree is formatted with.
  clang-format-14
)
if [ "$target" = windows ]; then
  packages+=(mingw-w64 wine wine64)
fi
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
sdl_patch_id=$(cat "${sdl_patches[@]}" | sha256sum | cut -c1-16)
sdl_build_id="$sdl_version-static-fp-2-$sdl_patch_id"

# The archive address is the one this machine already uses.
debian_mirror() {
  local mirror="" f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    mirror=$(awk '/^URIs:/ {for (i = 2; i <= NF; i++) print $i}' "$f" | grep -v security | head -n 1 || true)
    [ -n "$mirror" ] && break
  done
  if [ -z "$mirror" ] && [ -f /etc/apt/sources.list ]; then
    mirror=$(awk '$1 == "deb" && $0 !~ /security/ {for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) {print $i; exit}}' /etc/apt/sources.list)
  fi
  [ -n "$mirror" ] || { echo "deps: no Debian archive address found in the apt sources" >&2; exit 1; }
  echo "${mirror%/}"
}

# SDL3 is not packaged for Debian 12: take the source package of the next
# release through a private apt configuration, leaving the system's own
# sources untouched. Prints the path of the source tarball.
sdl_source_tarball() {
  local tarball
  tarball=$(ls "$deps"/src/libsdl3_"$sdl_version"+*.orig.tar.* 2>/dev/null | head -n 1 || true)
  if [ -z "$tarball" ]; then
    echo "deps: fetching SDL3 $sdl_version sources (Debian trixie)" >&2
    local apt_dir="$deps/apt"
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$deps/src"
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $(debian_mirror) trixie main" > "$apt_dir/sources.list"
    local apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
                    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")
    apt-get "${apt_opts[@]}" -qq update >&2
    (cd "$deps/src" && apt-get "${apt_opts[@]}" -qq source --download-only "libsdl3=$sdl_version+ds-1" >"$deps/sdl3-fetch.log" 2>&1) ||
      { cat "$deps/sdl3-fetch.log" >&2; exit 1; }
    tarball=$(ls "$deps"/src/libsdl3_"$sdl_version"+*.orig.tar.* | head -n 1)
  fi
  echo "$tarball"
}

# Unpacks the SDL sources afresh into the folder $1 and applies every patch,
# so each patch meets the sources it was written for. Prints the source folder.
sdl_patched_sources() {
  local tarball
  tarball=$(sdl_source_tarball)
  mkdir -p "$1"
  rm -rf "$1/SDL3-$sdl_version"
  tar -C "$1" -xf "$tarball"
  local p
  for p in "${sdl_patches[@]}"; do
    patch -s -d "$1/SDL3-$sdl_version" -p1 < "$p"
  done
  echo "$1/SDL3-$sdl_version"
}

# Configures, builds and installs one CMake project: $1 folder for its build
# folder and logs, $2 name, $3 source folder, $4 install prefix, then extra
# cache options. On failure shows the end of the log and stops.
cmake_install() {
  local logs="$1" name="$2" src="$3" prefix="$4"
  shift 4
  rm -rf "$logs/$name-build" "$prefix"
  cmake -S "$src" -B "$logs/$name-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >"$logs/$name-configure.log" 2>&1 ||
    { tail -n 40 "$logs/$name-configure.log" >&2; exit 1; }
  cmake --build "$logs/$name-build" >"$logs/$name-build.log" 2>&1 ||
    { tail -n 40 "$logs/$name-build.log" >&2; exit 1; }
  cmake --install "$logs/$name-build" >/dev/null
}

is_current() { [ "$(cat "$1/build-id" 2>/dev/null)" = "$2" ]; }

# What both SDL builds keep and leave out.
sdl_options=(
  -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST_LIBRARY=OFF -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF
  -DSDL_AUDIO=OFF -DSDL_CAMERA=OFF -DSDL_VULKAN=OFF -DSDL_GPU=OFF
  -DSDL_OFFSCREEN=ON -DSDL_DUMMYVIDEO=ON -DSDL_DIALOG=ON -DSDL_VIRTUAL_JOYSTICK=ON -DSDL_HIDAPI=ON
)

build_linux_sdl() {
  if [ -f "$sdl_prefix/lib/cmake/SDL3/SDL3Config.cmake" ] && is_current "$sdl_prefix" "$sdl_build_id"; then
    return 0
  fi
  local src_dir
  src_dir=$(sdl_patched_sources "$deps/src")
  # Frame pointers keep the sanitizers' stack traces whole through SDL.
  echo "deps: building SDL3 from $src_dir"
  cmake_install "$deps" sdl3 "$src_dir" "$sdl_prefix" "${sdl_options[@]}" \
    -DCMAKE_C_FLAGS="-fno-omit-frame-pointer" -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
    -DSDL_WAYLAND=OFF -DSDL_KMSDRM=OFF -DSDL_X11=ON -DSDL_DBUS=ON -DSDL_LIBUDEV=ON
  echo "$sdl_build_id" > "$sdl_prefix/build-id"
  echo "deps: SDL3 installed in $sdl_prefix"
}

# Windows x64: static libraries cross-built with mingw-w64, each in its own
# folder under .deps/win64 with a build id, so each is redone on its own.
win="$deps/win64"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"

# cmake_install for Windows, logs in .deps/win64: $1 name, $2 source folder,
# $3 install prefix, then extra cache options.
cross_build() {
  local name="$1" src="$2" prefix="$3"
  shift 3
  cmake_install "$win" "$name" "$src" "$prefix" -DCMAKE_TOOLCHAIN_FILE="$toolchain" "$@"
  rm -rf "$win/$name-build"
}

build_windows_deps() {
  mkdir -p "$win"
  local id

  # Debian's SDL sources lack the precompiled Direct3D shaders, so the D3D
  # renderers and the GPU API stay off; OpenGL and the software renderer remain.
  id="$sdl_version-win64-1-$sdl_patch_id"
  if ! is_current "$win/sdl3" "$id"; then
    local src_dir
    src_dir=$(sdl_patched_sources "$win/src")
    echo "deps: cross-building SDL3 for Windows from $src_dir"
    cross_build sdl3 "$src_dir" "$win/sdl3" "${sdl_options[@]}" \
      -DSDL_RENDER_D3D=OFF -DSDL_RENDER_D3D11=OFF -DSDL_RENDER_D3D12=OFF
    rm -rf "$src_dir"
    echo "$id" > "$win/sdl3/build-id"
    echo "deps: SDL3 for Windows installed in $win/sdl3"
  fi

  # FreeType: the next release's Debian sources, as the pool holds them (the
  # trixie .dsc is not fetchable through apt here), checked by digest.
  local ft_version="2.13.3" ft_sha256="686ec73cbf6783b245dd068a09ce807b729ac0f8a46dd70f7867923c32fdf4de"
  id="$ft_version-win64-1"
  if ! is_current "$win/freetype" "$id"; then
    local ft_tarball="$win/src/freetype_$ft_version+dfsg.orig.tar.xz"
    mkdir -p "$win/src"
    if [ ! -f "$ft_tarball" ] || ! echo "$ft_sha256  $ft_tarball" | sha256sum -c --status; then
      echo "deps: fetching FreeType $ft_version sources (Debian pool)"
      curl -fsSL --retry 3 -o "$ft_tarball.part" "$(debian_mirror)/pool/main/f/freetype/freetype_$ft_version+dfsg.orig.tar.xz"
      echo "$ft_sha256  $ft_tarball.part" | sha256sum -c --status ||
        { echo "deps: the FreeType tarball does not have the expected SHA-256" >&2; rm -f "$ft_tarball.part"; exit 1; }
      mv "$ft_tarball.part" "$ft_tarball"
    fi
    rm -rf "$win/src/freetype-$ft_version"
    tar -C "$win/src" -xf "$ft_tarball"
    echo "deps: cross-building FreeType for Windows"
    cross_build freetype "$win/src/freetype-$ft_version" "$win/freetype" \
      -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
      -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
    rm -rf "$win/src/freetype-$ft_version"
    echo "$id" > "$win/freetype/build-id"
  fi

  # GoogleTest from Debian's own source package (libgtest-dev's /usr/src).
  id="$(dpkg-query -W -f='${Version}' googletest)-win64-1"
  if ! is_current "$win/googletest" "$id"; then
    echo "deps: cross-building GoogleTest for Windows"
    cross_build googletest /usr/src/googletest "$win/googletest" -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=OFF
    echo "$id" > "$win/googletest/build-id"
  fi
}

if [ "$target" = windows ]; then
  build_windows_deps
else
  build_linux_sdl
fi

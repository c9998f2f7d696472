# Sourced by scripts/test.sh and bench/sha256.sh: how the Windows build's
# programs run under Wine. The settings are the tests' emulator's too
# (CMAKE_CROSSCOMPILING_EMULATOR in CMakeLists.txt); change both together.

# wine_setup BUILD_DIR [SECONDS]: exports the settings for the build's own
# Wine prefix, makes the prefix once, with no display (the window tests use
# SDL's offscreen driver), and starts one Wine server and Wine's own services
# (explorer, plugplay, ...) for every later run. They start here on
# /dev/null: started by a program under test, they would hold on to that
# program's output pipe, and whoever reads it would wait for them. The server
# ends SECONDS after its last client, or with no SECONDS on wineserver -k.
wine_setup() {
  export WINEPREFIX="$1/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY WAYLAND_DISPLAY
  if [ ! -f "$WINEPREFIX/.rallox-ready" ]; then
    rm -rf "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.rallox-ready"
  fi
  wineserver "-p${2-}" 2>/dev/null || true  # one may be running already
  wine cmd /c exit </dev/null >/dev/null 2>&1
}

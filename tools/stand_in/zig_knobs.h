#pragma once
// What both stand-in toolchain drivers (zig.cpp on Linux, zig_windows.cpp on
// Windows) share: the command-line text for the test log, the caches, and
// the knobs a unit source may carry for tests:
//   "// stand-in zig: <knob> <n>" lines at the top of a source passed with -c:
//     sleep <ms>    wait before compiling
//     gate <ms>     wait (at most ms) until the file RALLOX_STANDIN_ZIG_GATE exists
//     print <bytes> write that much text to stdout before compiling
//     exit <code>   end with that code, without compiling or output
#include <string>

/// The arguments separated by tabs and ended by a line feed: one line of
/// RALLOX_STANDIN_ZIG_LOG.
std::string command_line_record(int argc, char **argv);
/// Creates the folders ZIG_GLOBAL_CACHE_DIR and ZIG_LOCAL_CACHE_DIR name, as
/// zig does on first use, each with a marker file ("global", "local").
void touch_caches();
/// Carries out the knobs at the top of source (may end the process).
void apply_source_knobs(const char *source);

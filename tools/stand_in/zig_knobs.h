#pragma once
// What both stand-in toolchain drivers (zig.cpp on Linux, zig_windows.cpp on
// Windows) share: the command-line text for the test log, the caches, and
// the knobs tests set:
//   a source passed with -c may start with lines "// stand-in zig: <knob> <n>":
//     sleep <ms>    wait before compiling
//     gate <ms>     wait (at most ms) until the file RALLOX_STANDIN_ZIG_GATE exists
//     print <bytes> write that much text to stdout before compiling
//     exit <code>   end with that code, without compiling or output
//   RALLOX_STANDIN_ZIG_KNOBS  one knob ("gate 120000") for every source passed
//                             with -c, before the source's own; for sources a
//                             test does not write itself
//   RALLOX_STANDIN_ZIG_LINK_GATE  a "c++" call (the link) first writes the
//                           beginning of its output file, as a linker does,
//                           then creates <gate>.waiting and waits (at most two
//                           minutes) until the file <gate> exists
#include <string>

/// The arguments separated by tabs and ended by a line feed: one line of
/// RALLOX_STANDIN_ZIG_LOG.
std::string command_line_record(int argc, char **argv);
/// Creates the folders ZIG_GLOBAL_CACHE_DIR and ZIG_LOCAL_CACHE_DIR name, as
/// zig does on first use, each with a marker file ("global", "local").
void touch_caches();
/// Carries out RALLOX_STANDIN_ZIG_KNOBS and the knobs at the top of source
/// (may end the process).
void apply_source_knobs(const char *source);
/// For a link (argv as the driver got it): holds it at RALLOX_STANDIN_ZIG_LINK_GATE
/// when that is set, its output begun.
void hold_link_at_gate(int argc, char **argv);

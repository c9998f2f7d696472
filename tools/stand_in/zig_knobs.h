#pragma once
// What both stand-in toolchain drivers (zig.cpp on Linux, zig_windows.cpp on
// Windows) share: the test log, the caches, the waits, and the knobs tests
// set:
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
//   RALLOX_STANDIN_ZIG_LINK  a "c++" call (the link) writes a cut program of
//                           22 bytes to its output (executable) and then:
//                             killed   is killed (SIGKILL; on Windows ends
//                                      as a crash, 0xC0000005)
//                             fails    says so and exits with 1
//                             done     exits with 0: a program that can't run
#include <chrono>
#include <string>

bool ends_with(const std::string &text, const std::string &suffix);
/// Appends line to the file at path (made if missing) in one write.
void append_line(const char *path, const std::string &line);
/// Appends the arguments, separated by tabs, as one line to
/// RALLOX_STANDIN_ZIG_LOG when that is set.
void log_command_line(int argc, char **argv);
/// Returns once the file at path exists or limit has passed; at once when
/// path is null.
void wait_for_file(const char *path, std::chrono::milliseconds limit);
/// Creates the folders ZIG_GLOBAL_CACHE_DIR and ZIG_LOCAL_CACHE_DIR name, as
/// zig does on first use, each with a marker file ("global", "local").
void touch_caches();
/// Carries out RALLOX_STANDIN_ZIG_KNOBS and the knobs at the top of source
/// (may end the process).
void apply_source_knobs(const char *source);
/// For a link (argv as the driver got it): holds it at RALLOX_STANDIN_ZIG_LINK_GATE
/// when that is set, its output begun.
void hold_link_at_gate(int argc, char **argv);
/// For a link: carries out RALLOX_STANDIN_ZIG_LINK when that is set (ends
/// the process).
void apply_link_knob(int argc, char **argv);

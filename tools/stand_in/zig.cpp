// Stand-in for the toolchain driver on Linux: takes the "cc" and "c++"
// command lines meant for a Windows target and runs the host's clang with
// what applies here. The compiler replaces this process, so its output and
// exit code are the caller's to see.
//
// For tests: RALLOX_STANDIN_ZIG_LOG names a file that receives each command
// line, one line per call, arguments separated by tabs; the knobs a unit
// source may carry are listed in zig_knobs.h.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "zig_knobs.h"

namespace {

bool is_windows_only_library(const std::string &arg)
{
    static const std::set<std::string> windows_only = {
        "-lvulkan-1", "-liconv", "-luser32",   "-lgdi32",    "-lwinmm",   "-limm32",   "-lole32",    "-loleaut32",
        "-lversion",  "-luuid",  "-ladvapi32", "-lsetupapi", "-lshell32", "-ldinput8", "-lkernel32", "-lws2_32"};
    return windows_only.count(arg) > 0;
}

}  // namespace

int main(int argc, char **argv)
{
    log_command_line(argc, argv);
    if (argc < 2 || (std::strcmp(argv[1], "cc") != 0 && std::strcmp(argv[1], "c++") != 0)) {
        std::fprintf(stderr, "zig: only 'cc' and 'c++' are known here\n");
        return 1;
    }
    touch_caches();
    if (std::strcmp(argv[1], "c++") == 0) {
        hold_link_at_gate(argc, argv);
        apply_link_knob(argc, argv);
    }

    std::vector<std::string> args = {std::strcmp(argv[1], "cc") == 0 ? "clang" : "clang++"};
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-target" && i + 1 < argc) {
            ++i;  // the host is the only target here
        } else if (arg == "-mwindows" || is_windows_only_library(arg) || ends_with(arg, ".lib")) {
            continue;
        } else if (arg.rfind("-Wl,--stack,", 0) == 0) {
            args.push_back("-Wl,-z,stack-size=" + arg.substr(std::strlen("-Wl,--stack,")));
        } else {
            if (arg == "-c" && i + 1 < argc)
                apply_source_knobs(argv[i + 1]);
            args.push_back(arg);
        }
    }

    std::vector<char *> exec_args;
    for (std::string &arg : args)
        exec_args.push_back(arg.data());
    exec_args.push_back(nullptr);
    execvp(exec_args[0], exec_args.data());
    std::fprintf(stderr, "zig: cannot run %s: %s\n", exec_args[0], std::strerror(errno));
    return 1;
}

// Stand-in for the toolchain driver: takes the "cc" and "c++" command lines
// meant for a Windows target and runs the host's clang with what applies
// here. The compiler replaces this process, so its output and exit code are
// the caller's to see.
//
// For tests:
//   RALLOX_STANDIN_ZIG_LOG  file that receives each command line, one line per
//                           call, arguments separated by tabs
//   a source passed with -c may start with lines "// stand-in zig: <knob> <n>":
//     sleep <ms>    wait before compiling
//     gate <ms>     wait (at most ms) until the file RALLOX_STANDIN_ZIG_GATE exists
//     print <bytes> write that much text to stdout before compiling
//     exit <code>   end with that code, without compiling or output
//   RALLOX_STANDIN_ZIG_LINK_GATE  a "c++" call (the link) first writes the
//                           beginning of its output file, as a linker does,
//                           then creates <gate>.waiting and waits (at most two
//                           minutes) until the file <gate> exists
//   RALLOX_STANDIN_ZIG_KNOBS  one knob ("gate 120000") for every source passed
//                             with -c, before the source's own; for sources a
//                             test does not write itself
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

void log_command_line(int argc, char **argv)
{
    const char *log_path = std::getenv("RALLOX_STANDIN_ZIG_LOG");
    if (!log_path || !*log_path)
        return;
    std::string line;
    for (int i = 0; i < argc; ++i) {
        if (i > 0)
            line += '\t';
        line += argv[i];
    }
    line += '\n';
    // One append-mode write per line keeps parallel callers' lines whole.
    const int fd = open(log_path, O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd < 0)
        return;
    if (write(fd, line.data(), line.size()) < 0)
        std::perror("zig: log");
    close(fd);
}

// Zig creates its cache folders on first use; doing the same shows which
// values of the two variables a run received.
void touch_caches()
{
    const struct {
        const char *variable;
        const char *marker;
    } caches[] = {{"ZIG_GLOBAL_CACHE_DIR", "global"}, {"ZIG_LOCAL_CACHE_DIR", "local"}};
    for (const auto &cache : caches) {
        const char *dir = std::getenv(cache.variable);
        if (!dir || !*dir)
            continue;
        std::error_code ignored;
        std::filesystem::create_directories(dir, ignored);
        std::ofstream(std::string(dir) + "/" + cache.marker, std::ios::app);
    }
}

void apply_knob(const char *text)
{
    char knob[16] = "";
    long value = 0;
    if (std::sscanf(text, "%15s %ld", knob, &value) != 2)
        return;
    if (std::strcmp(knob, "sleep") == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(value));
    } else if (std::strcmp(knob, "gate") == 0) {
        const char *gate = std::getenv("RALLOX_STANDIN_ZIG_GATE");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(value);
        while (gate && !std::filesystem::exists(gate) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } else if (std::strcmp(knob, "print") == 0) {
        const std::string chunk(4096, 'w');
        for (long left = value; left > 0; left -= static_cast<long>(chunk.size()))
            std::fwrite(chunk.data(), 1, std::min<size_t>(chunk.size(), static_cast<size_t>(left)), stdout);
        std::fflush(stdout);
    } else if (std::strcmp(knob, "exit") == 0) {
        std::exit(static_cast<int>(value));
    }
}

void apply_source_knobs(const char *source)
{
    if (const char *knob = std::getenv("RALLOX_STANDIN_ZIG_KNOBS"))
        apply_knob(knob);
    std::ifstream in(source);
    const std::string prefix = "// stand-in zig: ";
    std::string line;
    while (std::getline(in, line) && line.rfind(prefix, 0) == 0)
        apply_knob(line.c_str() + prefix.size());
}

// Stops a link half-way, its output already begun, until the test lets it go
// on: the moment a killed launcher would leave a partial game behind.
void hold_link_at_gate(int argc, char **argv)
{
    const char *gate = std::getenv("RALLOX_STANDIN_ZIG_LINK_GATE");
    if (!gate || !*gate)
        return;
    for (int i = 2; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-o") == 0)
            std::ofstream(argv[i + 1], std::ios::binary | std::ios::trunc) << "MZ partial link output";
    }
    std::ofstream(std::string(gate) + ".waiting");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!std::filesystem::exists(gate) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

bool is_windows_only_library(const std::string &arg)
{
    static const std::set<std::string> windows_only = {
        "-lvulkan-1", "-liconv",   "-luser32", "-lgdi32",    "-lwinmm",   "-limm32",   "-lole32",   "-loleaut32",
        "-lversion",  "-luuid",    "-ladvapi32", "-lsetupapi", "-lshell32", "-ldinput8", "-lkernel32", "-lws2_32"};
    return windows_only.count(arg) > 0;
}

bool ends_with(const std::string &text, const std::string &suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    log_command_line(argc, argv);
    if (argc < 2 || (std::strcmp(argv[1], "cc") != 0 && std::strcmp(argv[1], "c++") != 0)) {
        std::fprintf(stderr, "zig: only 'cc' and 'c++' are known here\n");
        return 1;
    }
    touch_caches();
    if (std::strcmp(argv[1], "c++") == 0)
        hold_link_at_gate(argc, argv);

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

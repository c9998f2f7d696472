#include "zig_knobs.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../utf8_path.h"

bool ends_with(const std::string &text, const std::string &suffix)
{
    // The length check comes first so that the subtraction cannot wrap; an empty suffix always
    // matches.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// One append-mode write per line keeps parallel callers' lines whole.
void append_line(const char *path, const std::string &line)
{
#ifdef _WIN32
    HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
#else
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT, 0644);
    // A log that cannot be opened drops the line without a message, and the command goes on as
    // usual.
    if (fd < 0)
        return;
    if (write(fd, line.data(), line.size()) < 0)
        std::perror("zig: log");
    close(fd);
#endif
}

void log_command_line(int argc, char **argv)
{
    const char *log_path = std::getenv("RALLOX_STANDIN_ZIG_LOG");
    // An empty value counts as unset, as with every variable read in this file.
    if (!log_path || !*log_path)
        return;
    std::string line;
    for (int i = 0; i < argc; ++i) {
        if (i > 0)
            line += '\t';
        line += argv[i];
    }
    // The newline is added here so that the line and its end go out in the single write.
    append_line(log_path, line + '\n');
}

void wait_for_file(const char *path, std::chrono::milliseconds limit)
{
    if (!path)
        return;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::error_code ignored;
    // Polls every 10 ms, and an error from exists reads as absent, so waiting goes on to the
    // deadline; a zero limit checks once and returns.
    while (!std::filesystem::exists(utf8_path(path), ignored) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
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
        std::filesystem::create_directories(utf8_path(dir), ignored);
        // Append mode creates the marker without truncating one left by an earlier run; the
        // temporary stream closes at the end of the statement.
        std::ofstream(utf8_path(dir) / cache.marker, std::ios::app);
    }
}

namespace {

void apply_knob(const char *text)
{
    char knob[16] = "";
    long value = 0;
    // %15s stops at whitespace and leaves room for the null, so "gate 120000" gives knob "gate"
    // and value 120000; text without both a word and a number, or with an unknown word, does
    // nothing.
    if (std::sscanf(text, "%15s %ld", knob, &value) != 2)
        return;
    if (std::strcmp(knob, "sleep") == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(value));
    } else if (std::strcmp(knob, "gate") == 0) {
        wait_for_file(std::getenv("RALLOX_STANDIN_ZIG_GATE"), std::chrono::milliseconds(value));
    } else if (std::strcmp(knob, "print") == 0) {
        const std::string chunk(4096, 'w');
        // Writes 4096-byte chunks, the last cut to what is left: print 5000 writes 4096 and then
        // 904 bytes; zero or a negative value writes nothing.
        for (long left = value; left > 0; left -= static_cast<long>(chunk.size()))
            std::fwrite(chunk.data(), 1, std::min<size_t>(chunk.size(), static_cast<size_t>(left)), stdout);
        std::fflush(stdout);
    } else if (std::strcmp(knob, "exit") == 0) {
        // std::exit flushes stdout, so text from an earlier print knob still reaches the caller.
        std::exit(static_cast<int>(value));
    }
}

}  // namespace

void apply_source_knobs(const char *source)
{
    // The variable's knob runs before the source's lines, so it also holds sources that carry no
    // knobs.
    if (const char *knob = std::getenv("RALLOX_STANDIN_ZIG_KNOBS"))
        apply_knob(knob);
    std::ifstream in(utf8_path(source));
    const std::string prefix = "// stand-in zig: ";
    std::string line;
    // Only the unbroken run of prefixed lines at the top counts; the first other line, or a file
    // that cannot be opened, ends the scan.
    while (std::getline(in, line) && line.rfind(prefix, 0) == 0)
        apply_knob(line.c_str() + prefix.size());
}

namespace {

const char kCutProgram[] = "MZ partial link output";

// Executable, as a linker leaves its output, so that only its content keeps
// it from running.
void write_cut_program(const char *path)
{
#ifdef _WIN32
    std::ofstream(utf8_path(path), std::ios::binary | std::ios::trunc) << kCutProgram;
#else
    // O_TRUNC drops an earlier build so that only the cut program remains; mode 0755 applies only
    // when the file is created here.
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0755);
    // sizeof minus one leaves out the terminating null, so the file gets the 22 characters.
    if (fd < 0 || write(fd, kCutProgram, sizeof kCutProgram - 1) < 0)
        std::perror("zig: cut program");
    if (fd >= 0)
        close(fd);
#endif
}

// A linker writes its output as it goes: what -o names gets the cut program.
void begin_link_output(int argc, char **argv)
{
    // Starting at 2 skips the program and the "c++" word; i + 1 < argc keeps a trailing -o with no
    // name from reading past argv.
    for (int i = 2; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-o") == 0)
            write_cut_program(argv[i + 1]);
    }
}

}  // namespace

// Stops a link half-way, its output already begun, until the test lets it go
// on: the moment a killed launcher would leave a partial game behind.
void hold_link_at_gate(int argc, char **argv)
{
    const char *gate = std::getenv("RALLOX_STANDIN_ZIG_LINK_GATE");
    if (!gate || !*gate)
        return;
    begin_link_output(argc, argv);
    // The .waiting file tells the test that the output is begun and the wait has started.
    std::ofstream(utf8_path(std::string(gate) + ".waiting"));
    // Once two minutes pass without the gate file, the link goes on as if released.
    wait_for_file(gate, std::chrono::minutes(2));
}

void apply_link_knob(int argc, char **argv)
{
    const char *knob = std::getenv("RALLOX_STANDIN_ZIG_LINK");
    if (!knob || !*knob)
        return;
    // Written again after a gate hold, so the output is the cut program whichever knob is set.
    begin_link_output(argc, argv);
    if (std::strcmp(knob, "killed") == 0) {
#ifdef _WIN32
        TerminateProcess(GetCurrentProcess(), 0xC0000005u);
#else
        // SIGKILL cannot be caught, so the process ends here.
        raise(SIGKILL);
#endif
    }
    if (std::strcmp(knob, "fails") == 0) {
        std::fprintf(stderr, "ld.lld: error: out of memory\n");
        std::exit(1);
    }
    // Any other value, "done" included, exits with 0 and leaves the cut program as the output.
    std::exit(0);
}

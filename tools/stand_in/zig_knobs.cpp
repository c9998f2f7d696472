#include "zig_knobs.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "../utf8_path.h"

std::string command_line_record(int argc, char **argv)
{
    std::string line;
    for (int i = 0; i < argc; ++i) {
        if (i > 0)
            line += '\t';
        line += argv[i];
    }
    return line + '\n';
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
        std::ofstream(utf8_path(dir) / cache.marker, std::ios::app);
    }
}

namespace {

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
        while (gate && !std::filesystem::exists(utf8_path(gate)) && std::chrono::steady_clock::now() < deadline)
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

} // namespace

void apply_source_knobs(const char *source)
{
    if (const char *knob = std::getenv("RALLOX_STANDIN_ZIG_KNOBS"))
        apply_knob(knob);
    std::ifstream in(utf8_path(source));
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
            std::ofstream(utf8_path(argv[i + 1]), std::ios::binary | std::ios::trunc) << "MZ partial link output";
    }
    std::ofstream(utf8_path(std::string(gate) + ".waiting"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!std::filesystem::exists(utf8_path(gate)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

/*
 * Gives the fuzz targets their shared tools: a rule check that aborts with a message, a split of
 * one input into a fixed number of parts, a per-process scratch folder and whole-file reads and
 * writes. The first scratch_dir call also creates status_lock.
 */
#include "fuzz_support.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "status.h"

void fuzz_rule_broken(const char *rule, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: rule broken: %s\n", file, line, rule);
    // abort need not flush streams, so the rule's text is flushed first to reach the log.
    std::fflush(stderr);
    std::abort();
}

std::vector<std::string> split_input(const uint8_t *data, size_t size, size_t count)
{
    std::vector<std::string> parts;
    const char *p = reinterpret_cast<const char *>(data);
    const char *end = p + size;
    // With count 3, "a", separator, "b" gives "a", "b" and ""; with count 2, "a", separator, "b",
    // separator, "c" gives "a" and the rest. A count of 0 or 1 yields the whole input as one part.
    while (parts.size() + 1 < count) {
        const char *cut = std::find(p, end, '\x1e');
        parts.emplace_back(p, cut);
        p = cut == end ? end : cut + 1;
    }
    parts.emplace_back(p, end);
    return parts;
}

namespace {

std::string scratch;

void remove_scratch()
{
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
}

}  // namespace

const std::string &scratch_dir()
{
    if (scratch.empty()) {
        status_lock = SDL_CreateMutex();
        // A name that no other process has taken: creating it is the test
        // (mkdtemp is not in Windows's C library).
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        // A name already taken makes create_directory return false, so another random name is
        // tried, up to 100.
        for (int attempt = 0; attempt < 100 && scratch.empty(); ++attempt) {
            const std::filesystem::path candidate = base / ("rallox-fuzz-" + std::to_string(SDL_rand_bits()));
            std::error_code error;
            if (std::filesystem::create_directory(candidate, error))
                scratch = candidate.string();
        }
        FUZZ_RULE(!scratch.empty(), "the scratch folder can be created");
        // Registered only once, after the first successful creation; removal errors are ignored.
        std::atexit(remove_scratch);
    }
    return scratch;
}

void write_bytes(const std::string &path, const std::string &bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Checked after close, so a failed final flush also breaks the rule.
    FUZZ_RULE(out.good(), "the fuzz target can write its input files");
}

bool read_bytes(const std::string &path, std::string *bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // Replaces whatever bytes held with the whole file.
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

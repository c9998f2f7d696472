// The version line and the version shown beside the title, from arbitrary
// VERSION files. The first input byte '-' stands for a missing file; any
// other first byte is dropped and the rest is the file. Rules: the line is
// the file's text up to its first NUL, cut at 127 bytes and then at its
// first CR or LF; "unknown" without a file; the version shown is the word
// after the first blank when that word starts with a digit, cut at 31 bytes.
#include <SDL3/SDL.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "roots.h"
#include "startup.h"
#include "window_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    SDL_strlcpy(bundle_dir, scratch_dir().c_str(), sizeof bundle_dir);
    const std::string path = scratch_dir() + "/VERSION";
    const bool missing = data[0] == '-';
    const std::string file(reinterpret_cast<const char *>(data) + 1, size - 1);
    std::filesystem::remove(path);
    if (!missing)
        write_bytes(path, file);

    std::memset(version_line, 'x', sizeof version_line);
    std::memset(version_number, 'x', sizeof version_number);
    read_version_line();

    std::string line = missing ? "unknown" : file.substr(0, file.find('\0')).substr(0, 127);
    line = line.substr(0, line.find_first_of("\r\n"));
    std::string shown;
    const size_t blank = line.find(' ');
    if (blank != std::string::npos && blank + 1 < line.size() && line[blank + 1] >= '0' && line[blank + 1] <= '9') {
        shown = line.substr(blank + 1, 31);
        shown = shown.substr(0, shown.find(' '));
    }

    FUZZ_RULE(std::memchr(version_line, '\0', sizeof version_line) != nullptr,
              "the version line holds at most 127 bytes");
    FUZZ_RULE(std::strpbrk(version_line, "\r\n") == nullptr, "the version line has no line end");
    FUZZ_RULE(line == version_line, "the version line is the file's first line, cut at 127 bytes, or \"unknown\"");
    FUZZ_RULE(std::memchr(version_number, '\0', sizeof version_number) != nullptr,
              "the version shown holds at most 31 bytes");
    FUZZ_RULE(shown == version_number,
              "the version shown is the word after the first blank when it starts with a digit");
    return 0;
}

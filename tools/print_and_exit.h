#pragma once
// The bytes print-and-exit writes to one stream, shared with the tests that
// check what the runner captured.
#include <cstring>
#include <string>

/// count bytes cycling from first ('a' for stdout, 'A' for stderr), shaped
/// by pattern: "letters", "lines" (a '\n' at every 64th byte) or "nul" (a NUL
/// byte in the middle of stdout).
inline std::string print_and_exit_bytes(long count, char first, const char *pattern)
{
    std::string bytes(count > 0 ? static_cast<size_t>(count) : 0, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(first + i % 26);
    if (std::strcmp(pattern, "lines") == 0) {
        for (size_t i = 63; i < bytes.size(); i += 64)
            bytes[i] = '\n';
    } else if (std::strcmp(pattern, "nul") == 0 && first == 'a' && !bytes.empty()) {
        bytes[bytes.size() / 2] = '\0';
    }
    return bytes;
}

#pragma once
// Reading what the arg-recorder stand-in game wrote, and making argument lists.
#include <algorithm>
#include <string>
#include <vector>

#include "test_support.h"

/// The arguments the stand-in recorded, its argv[0] first.
inline std::vector<std::string> recorded_args(const std::string &path)
{
    std::vector<std::string> args;
    const std::string data = read_file(path);
    for (size_t start = 0; start < data.size();) {
        // A last argument without its NUL (or "<missing>") is kept whole.
        const size_t end = std::min(data.find('\0', start), data.size());
        args.push_back(data.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

/// True once the stand-in's record can be read. It appears by a rename, and
/// under Wine a renamed file can be seen a moment before it can be opened.
inline bool wait_for_record(const std::string &path, int timeout_ms)
{
    return wait_until([&] { return read_file(path) != "<missing>"; }, timeout_ms);
}

/// prefix1, prefix2, ... prefix<count>.
inline std::vector<std::string> numbered(const char *prefix, int count)
{
    std::vector<std::string> args;
    for (int i = 1; i <= count; ++i)
        args.push_back(prefix + std::to_string(i));
    return args;
}

#pragma once
// Reading what the arg-recorder stand-in game wrote, and making argument lists.
#include <string>
#include <vector>

#include "test_support.h"

/// The arguments the stand-in recorded, its argv[0] first.
inline std::vector<std::string> recorded_args(const std::string &path)
{
    std::vector<std::string> args;
    const std::string data = read_file(path);
    for (size_t start = 0; start < data.size();) {
        const size_t end = data.find('\0', start);
        args.push_back(data.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

/// prefix1, prefix2, ... prefix<count>.
inline std::vector<std::string> numbered(const char *prefix, int count)
{
    std::vector<std::string> args;
    for (int i = 1; i <= count; ++i)
        args.push_back(prefix + std::to_string(i));
    return args;
}

#pragma once
// Windows's own curl and tar read their arguments through the ANSI code
// page: a narrow main without a UTF-8 code page of its own, so a letter the
// code page lacks arrives as '?' or a look-alike. Their stand-ins (built for
// Windows only) do the same, with tools/windows/ansi.manifest, and take the
// arguments as they arrived, turned into the UTF-8 text the tools work with.
#include <windows.h>

#include <string>
#include <vector>

inline std::vector<std::string> arguments_as_received(int argc, char **argv)
{
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) {
        const int wide_length = MultiByteToWideChar(CP_ACP, 0, argv[i], -1, nullptr, 0);
        std::wstring wide(static_cast<size_t>(wide_length > 0 ? wide_length : 1), L'\0');
        MultiByteToWideChar(CP_ACP, 0, argv[i], -1, wide.data(), wide_length);
        const int length = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
        std::string text(static_cast<size_t>(length > 0 ? length : 1), '\0');
        WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, text.data(), length, nullptr, nullptr);
        args.push_back(text.c_str());
    }
    return args;
}

#pragma once
// Paths in the tools are UTF-8 text, as in the launcher. std::filesystem
// reads a plain string in the system's narrow encoding, which on Windows
// (mingw) is not UTF-8 even where the code page is, so the text is passed as
// UTF-8 explicitly both ways. On Linux both are the same bytes.
#include <filesystem>
#include <string>

inline std::filesystem::path utf8_path(const std::string &text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

/// The path as UTF-8 text, for the C library's calls (UTF-8 on Windows
/// through the tools' code page, see tools/windows/utf8.manifest).
inline std::string utf8_text(const std::filesystem::path &path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

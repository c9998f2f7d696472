#pragma once
// The stand-in installer format shared by make-game-copy (writer) and
// fake-innoextract (reader): a plain ustar archive, so `tar -tf` can list it.
#include <cstdint>
#include <string>

constexpr size_t kTarBlock = 512;

/// Fills one header block for a regular file (or a folder when folder is
/// true). False when the name does not fit ustar's 100+155 bytes.
bool tar_make_header(char block[kTarBlock], const std::string &name, uint64_t size, bool folder);

struct TarEntry {
    std::string name;
    uint64_t size = 0;
    char type = '0';  ///< '0' or '\0' file, '5' folder, anything else is skipped
};

enum class TarBlock { entry, end, invalid };
/// Reads one header block: an entry, the all-zero end block, or invalid
/// (bad checksum or magic).
TarBlock tar_parse_header(const char block[kTarBlock], TarEntry &entry);

/// Bytes of padding after size bytes of data.
inline uint64_t tar_padding(uint64_t size) { return (kTarBlock - size % kTarBlock) % kTarBlock; }

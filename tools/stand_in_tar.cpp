#include "stand_in_tar.h"

#include <cstdio>
#include <cstring>

namespace {

// Offsets of the ustar header fields used here.
constexpr size_t kName = 0, kMode = 100, kUid = 108, kGid = 116, kSize = 124, kMtime = 136, kChecksum = 148,
                 kType = 156, kMagic = 257, kVersion = 263, kPrefix = 345;

unsigned checksum(const char block[kTarBlock])
{
    unsigned sum = 0;
    for (size_t i = 0; i < kTarBlock; ++i)
        sum += (i >= kChecksum && i < kChecksum + 8) ? ' ' : static_cast<unsigned char>(block[i]);
    return sum;
}

void put_octal(char *field, size_t width, uint64_t value)
{
    // Zero-padded to width minus one digits, leaving the last byte for the null: 0644 in an 8-byte
    // field becomes "0000644".
    std::snprintf(field, width, "%0*llo", int(width - 1), static_cast<unsigned long long>(value));
}

uint64_t get_octal(const char *field, size_t width)
{
    uint64_t value = 0;
    // Stops at the first non-octal byte, so a trailing space or null ends the number.
    for (size_t i = 0; i < width && field[i] >= '0' && field[i] <= '7'; ++i)
        value = value * 8 + uint64_t(field[i] - '0');
    return value;
}

// A field is null-terminated only when shorter than its width; strnlen stops at width.
std::string get_text(const char *field, size_t width) { return std::string(field, strnlen(field, width)); }

}  // namespace

bool tar_make_header(char block[kTarBlock], const std::string &name, uint64_t size, bool folder)
{
    std::memset(block, 0, kTarBlock);
    std::string prefix, rest = name;
    if (rest.size() > 100) {
        // Split at a '/' so that the prefix holds at most 155 bytes and the rest at most 100.
        size_t cut = name.find('/');
        // Keeps the first '/' that leaves at most 100 bytes after it: a 130-byte name with slashes
        // at 10 and 40 cuts at 40, leaving 89.
        while (cut != std::string::npos && cut <= 155 && name.size() - cut - 1 > 100)
            cut = name.find('/', cut + 1);
        if (cut == std::string::npos || cut > 155)
            return false;
        prefix = name.substr(0, cut);
        rest = name.substr(cut + 1);
    }
    std::memcpy(block + kName, rest.data(), rest.size());
    std::memcpy(block + kPrefix, prefix.data(), prefix.size());
    put_octal(block + kMode, 8, folder ? 0755 : 0644);
    put_octal(block + kUid, 8, 0);
    put_octal(block + kGid, 8, 0);
    put_octal(block + kSize, 12, folder ? 0 : size);
    put_octal(block + kMtime, 12, 0);
    block[kType] = folder ? '5' : '0';
    std::memcpy(block + kMagic, "ustar", 6);
    std::memcpy(block + kVersion, "00", 2);
    // Six digits and a null, then a space in the last byte; the sum is taken while the field still
    // counts as spaces.
    std::snprintf(block + kChecksum, 8, "%06o", checksum(block));
    block[kChecksum + 7] = ' ';
    return true;
}

TarBlock tar_parse_header(const char block[kTarBlock], TarEntry &entry)
{
    bool all_zero = true;
    for (size_t i = 0; i < kTarBlock && all_zero; ++i)
        all_zero = block[i] == 0;
    if (all_zero)
        return TarBlock::end;
    if (std::memcmp(block + kMagic, "ustar", 5) != 0 || get_octal(block + kChecksum, 8) != checksum(block))
        return TarBlock::invalid;
    const std::string prefix = get_text(block + kPrefix, 155);
    const std::string name = get_text(block + kName, 100);
    // The '/' dropped when splitting is put back between prefix and name.
    entry.name = prefix.empty() ? name : prefix + "/" + name;
    entry.size = get_octal(block + kSize, 12);
    entry.type = block[kType];
    return TarBlock::entry;
}

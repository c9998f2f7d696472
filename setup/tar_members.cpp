#include "tar_members.h"

#include <SDL3/SDL.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "folders.h"

namespace {

constexpr int64_t block_size = 512;
// A long name or an extended header larger than this is no archive a fan
// pack would make: it counts as damaged.
constexpr int64_t largest_header_data = 1 << 20;

struct Header {
    const unsigned char *bytes;
    std::string_view field(size_t at, size_t length) const
    {
        const char *text = reinterpret_cast<const char *>(bytes + at);
        size_t used = 0;
        while (used < length && text[used] != '\0')
            ++used;
        return {text, used};
    }
    char type() const { return static_cast<char>(bytes[156]); }
};

bool all_zero(const unsigned char *block)
{
    for (int64_t i = 0; i < block_size; ++i)
        if (block[i] != 0)
            return false;
    return true;
}

// Octal digits, after leading blanks, up to a blank or NUL. -1 without any digit.
int64_t parse_octal(const unsigned char *field, size_t length)
{
    size_t i = 0;
    while (i < length && field[i] == ' ')
        ++i;
    int64_t value = 0;
    bool any = false;
    for (; i < length && field[i] >= '0' && field[i] <= '7'; ++i) {
        if (value > (INT64_MAX >> 3))
            return INT64_MAX;
        value = value * 8 + (field[i] - '0');
        any = true;
    }
    return any ? value : -1;
}

// Decimal digits only; -1 for anything else.
int64_t parse_decimal(std::string_view text)
{
    if (text.empty())
        return -1;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        if (value > (INT64_MAX - 9) / 10)
            return INT64_MAX;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Octal, or GNU's base-256 for large members (high bit of the first byte).
int64_t parse_size(const unsigned char *field)
{
    if (!(field[0] & 0x80))
        return parse_octal(field, 12);
    if (field[0] & 0x40)
        return -1;  // negative
    int64_t value = field[0] & 0x3f;
    for (int i = 1; i < 12; ++i) {
        if (value > (INT64_MAX >> 8))
            return INT64_MAX;
        value = (value << 8) | field[i];
    }
    return value;
}

// The checksum counts the checksum field as blanks; old tars summed signed
// bytes, and tar accepts either sum.
bool checksum_matches(const unsigned char *block)
{
    const int64_t stored = parse_octal(block + 148, 8);
    int64_t unsigned_sum = 0, signed_sum = 0;
    for (int64_t i = 0; i < block_size; ++i) {
        const unsigned char byte = (i >= 148 && i < 156) ? ' ' : block[i];
        unsigned_sum += byte;
        signed_sum += static_cast<signed char>(byte);
    }
    return stored >= 0 && (stored == unsigned_sum || stored == signed_sum);
}

// Relative, no "..": on Windows '\' separates too, and "X:" names a drive.
bool stays_inside(std::string_view name)
{
    if (name.empty() || is_path_separator(name[0]) || (name.size() >= 2 && name[1] == ':'))
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !is_path_separator(name[end]))
            ++end;
        if (name.substr(start, end - start) == "..")
            return false;
        start = end + 1;
    }
    return true;
}

int64_t padded(int64_t size)
{
    if (size > INT64_MAX - block_size)
        return INT64_MAX;
    return (size + block_size - 1) / block_size * block_size;
}

// What the extended headers and GNU long names before a member say about it.
struct PendingMeta {
    std::string long_name, long_link;
    std::string pax_path, pax_link;
    bool has_pax_path = false, has_pax_link = false;
    int64_t pax_size = -1;
};

// Records of a pax header: "<length> <key>=<value>\n", length counting all.
void read_pax_records(std::string_view data, PendingMeta &meta, std::string *global_path)
{
    while (!data.empty()) {
        size_t digits = 0;
        int64_t length = 0;
        while (digits < data.size() && data[digits] >= '0' && data[digits] <= '9' && length < largest_header_data)
            length = length * 10 + (data[digits++] - '0');
        if (digits == 0 || length <= static_cast<int64_t>(digits) + 1 || length > static_cast<int64_t>(data.size()) ||
            data[digits] != ' ')
            return;  // malformed: tar stops reading the header here too
        std::string_view record = data.substr(digits + 1, static_cast<size_t>(length) - digits - 1);
        data.remove_prefix(static_cast<size_t>(length));
        if (!record.empty() && record.back() == '\n')
            record.remove_suffix(1);
        const size_t equals = record.find('=');
        if (equals == std::string_view::npos)
            continue;
        const std::string_view key = record.substr(0, equals), value = record.substr(equals + 1);
        if (global_path) {
            if (key == "path")
                *global_path = value;
        } else if (key == "path" || key == "GNU.sparse.name") {
            meta.pax_path = value;
            meta.has_pax_path = true;
        } else if (key == "linkpath") {
            meta.pax_link = value;
            meta.has_pax_link = true;
        } else if (key == "size") {
            meta.pax_size = parse_decimal(value);
        }
    }
}

int refuse(std::string_view name, char *member, size_t capacity)
{
    const std::string text(name);
    SDL_strlcpy(member, text.c_str(), capacity);
    return 0;
}

} // namespace

int check_tar_members(const char *archive_path, char *member, size_t capacity)
{
    member[0] = '\0';
    SDL_IOStream *in = SDL_IOFromFile(archive_path, "rb");
    if (!in)
        return 1;
    int result = 1;
    unsigned char block[block_size];
    PendingMeta meta;
    int64_t at = 0;
    for (bool first = true; result == 1; first = false) {
        const size_t got = SDL_SeekIO(in, at, SDL_IO_SEEK_SET) == at ? SDL_ReadIO(in, block, block_size) : 0;
        if (got != block_size) {
            // Shorter than one header (a small compressed archive is): no tar.
            if (first && got > 0)
                result = -1;
            break;
        }
        if (all_zero(block)) {
            at += block_size;
            continue;
        }
        if (!checksum_matches(block)) {
            // tar would guess a compression or another format from these bytes.
            if (first) {
                result = -1;
                break;
            }
            at += block_size;
            continue;
        }

        const Header header{block};
        const int64_t size = parse_size(block + 124);
        const char type = header.type();
        if (type == 'L' || type == 'K' || type == 'x' || type == 'g') {
            if (size < 0 || size > largest_header_data) {
                result = -1;
                break;
            }
            std::string data(static_cast<size_t>(size), '\0');
            if (SDL_ReadIO(in, data.data(), data.size()) != data.size())
                break;  // cut short: tar fails on it by itself
            if (type == 'L')
                meta.long_name = data.c_str();
            else if (type == 'K')
                meta.long_link = data.c_str();
            else if (type == 'x')
                read_pax_records(data, meta, nullptr);
            else {
                std::string global_path;
                read_pax_records(data, meta, &global_path);
                if (!global_path.empty() && !stays_inside(global_path))
                    result = refuse(global_path, member, capacity);
            }
            at += block_size + padded(size);
            continue;
        }

        // The member's name: a pax path, else a GNU long name, else the
        // header's name, behind the ustar prefix when there is one.
        std::string name;
        if (meta.has_pax_path)
            name = meta.pax_path;
        else if (!meta.long_name.empty())
            name = meta.long_name;
        else {
            const std::string_view prefix = header.field(345, 155);
            const bool ustar = SDL_memcmp(block + 257, "ustar\0", 6) == 0;
            name = (ustar && !prefix.empty()) ? std::string(prefix) + "/" + std::string(header.field(0, 100))
                                              : std::string(header.field(0, 100));
        }
        const bool regular = type == '0' || type == '\0' || type == '7';
        const bool folder = type == '5';
        const bool names_a_link = !header.field(157, 100).empty() || !meta.long_link.empty() ||
                                  (meta.has_pax_link && !meta.pax_link.empty());
        if (!(regular || folder) || names_a_link || !stays_inside(name)) {
            result = refuse(name, member, capacity);
            break;
        }
        // A file's data is skipped as tar skips it; whatever follows a
        // folder's header is read as a header, in case tar reads it so.
        const int64_t data_size = meta.pax_size >= 0 ? meta.pax_size : size;
        at += block_size;
        if (regular && data_size > 0)
            at = padded(data_size) > INT64_MAX - at ? INT64_MAX : at + padded(data_size);
        meta = PendingMeta{};
    }
    SDL_CloseIO(in);
    return result;
}

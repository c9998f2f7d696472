// Stand-in for tar where the system has none (Wine; Windows ships its own):
//   tar -xf ARCHIVE -C DIR          unpacks a ustar archive into DIR, the
//                                   fan-pack job's argument vector
//   tar -cf ARCHIVE -C DIR NAME...  writes DIR/NAME... (files and folders,
//                                   recursively) as a ustar archive, for tests
// Messages and exit code 2 on failure as GNU tar's. Nothing is written
// outside DIR: absolute names and ".." components are refused. Its arguments
// arrive through the ANSI code page, as the system's tar's do.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../stand_in_tar.h"
#include "../utf8_path.h"
#include "ansi_args.h"

namespace fs = std::filesystem;

namespace {

// Writes GNU tar's two-line failure message and returns 2, which every caller passes straight back
// as the exit code.
int fail(const std::string &message)
{
    std::fprintf(stderr, "tar: %s\ntar: Exiting with failure status due to previous errors\n", message.c_str());
    return 2;
}

// Rejects empty names, names starting with '/' or '\\', and any name containing ':', which covers
// drive paths like "C:x". It also rejects any component that is exactly "..": "a/../b" fails, but
// "a..b" passes because its only component is "a..b".
bool safe(const std::string &name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos)
        return false;
    for (const fs::path &part : utf8_path(name))
        if (part == "..")
            return false;
    return true;
}

// Reads exactly size bytes in chunks of at most 65536. With out null the bytes are discarded,
// which is how data and padding get skipped. For example, 70000 bytes are read as 65536 and then
// 4464, and a short read fails.
bool copy_bytes(std::istream &in, std::ostream *out, uint64_t size)
{
    char buffer[65536];
    while (size > 0) {
        const size_t chunk = size_t(std::min<uint64_t>(size, sizeof buffer));
        if (!in.read(buffer, static_cast<std::streamsize>(chunk)))
            return false;
        if (out && !out->write(buffer, static_cast<std::streamsize>(chunk)))
            return false;
        size -= chunk;
    }
    return true;
}

// Each pass reads one header, then the member's data, then its padding, so the stream stays on a
// block boundary. The first flag turns a bad or missing first block into "This does not look like
// a tar archive".
int extract(const std::string &archive, const fs::path &dir)
{
    std::ifstream in(utf8_path(archive), std::ios::binary);
    if (!in)
        return fail(archive + ": Cannot open: No such file or directory");
    for (bool first = true;; first = false) {
        char block[kTarBlock];
        if (!in.read(block, sizeof block))
            return first ? fail("This does not look like a tar archive") : fail("Unexpected EOF in archive");
        TarEntry entry;
        const TarBlock kind = tar_parse_header(block, entry);
        if (kind == TarBlock::end)
            return 0;
        if (kind == TarBlock::invalid)
            return fail(first ? "This does not look like a tar archive" : "Skipping to next header");
        // A directory entry is treated as holding no data, so only its header is consumed.
        const uint64_t stored = entry.type == '5' ? 0 : entry.size;
        // The name is checked before any path under dir is built.
        if (!safe(entry.name))
            return fail(entry.name + ": Member name is unsafe");
        std::error_code error;
        const fs::path target = dir / utf8_path(entry.name);
        if (entry.type == '5') {
            fs::create_directories(target, error);
            if (error)
                return fail(entry.name + ": Cannot mkdir: " + error.message());
        } else if (entry.type == '0' || entry.type == '\0') {
            // The error from this call is not checked here; if the parent is missing, opening the
            // file fails and reports "Cannot write".
            fs::create_directories(target.parent_path(), error);
            std::ofstream out(target, std::ios::binary | std::ios::trunc);
            if (!out || !copy_bytes(in, &out, stored) || !out.flush())
                return fail(entry.name + ": Cannot write");
        } else if (!copy_bytes(in, nullptr, stored)) {
            return fail("Unexpected EOF in archive");
        }
        // After the data come tar_padding(stored) filler bytes, and they must be consumed before
        // the next header.
        if (!copy_bytes(in, nullptr, tar_padding(stored)))
            return fail("Unexpected EOF in archive");
    }
}

// Names stay relative to dir. A directory gets a header named with a trailing '/' and size 0, then
// its children in sorted order, so the archive's layout does not depend on the directory listing
// order. A file gets a header, its bytes, and zero padding up to the next block.
bool add(std::ofstream &out, const fs::path &dir, const std::string &name)
{
    const fs::path source = dir / utf8_path(name);
    std::error_code error;
    char block[kTarBlock];
    if (fs::is_directory(source, error)) {
        if (!tar_make_header(block, name + "/", 0, true) || !out.write(block, sizeof block))
            return false;
        std::vector<std::string> children;
        for (const fs::directory_entry &child : fs::directory_iterator(source, error))
            children.push_back(utf8_text(child.path().filename()));
        std::sort(children.begin(), children.end());
        for (const std::string &child : children)
            if (!add(out, dir, name + "/" + child))
                return false;
        // error is shared with the is_directory and directory_iterator calls, so a failed listing
        // fails the whole add.
        return !error;
    }
    std::ifstream in(source, std::ios::binary);
    const uint64_t size = fs::file_size(source, error);
    static const char zeros[kTarBlock] = {};
    return in && !error && tar_make_header(block, name, size, false) && out.write(block, sizeof block) &&
           copy_bytes(in, &out, size) && out.write(zeros, static_cast<std::streamsize>(tar_padding(size)));
}

int create(const std::string &archive, const fs::path &dir, const std::vector<std::string> &names)
{
    std::ofstream out(utf8_path(archive), std::ios::binary | std::ios::trunc);
    if (!out)
        return fail(archive + ": Cannot open");
    for (const std::string &name : names)
        if (!add(out, dir, name))
            return fail(name + ": Cannot add");
    static const char end[2 * kTarBlock] = {};
    // Two zero blocks mark the archive's end.
    return out.write(end, sizeof end) && out.flush() ? 0 : fail(archive + ": Cannot write");
}

}  // namespace

// Only the two exact argument shapes are accepted; anything else prints usage and exits 2.
int main(int argc, char **argv)
{
    const std::vector<std::string> args = arguments_as_received(argc, argv);
    if (args.size() == 5 && args[1] == "-xf" && args[3] == "-C")
        return extract(args[2], utf8_path(args[4]));
    if (args.size() >= 6 && args[1] == "-cf" && args[3] == "-C")
        return create(args[2], utf8_path(args[4]), std::vector<std::string>(args.begin() + 5, args.end()));
    std::fprintf(stderr, "usage: tar -xf ARCHIVE -C DIR | tar -cf ARCHIVE -C DIR NAME...\n");
    return 2;
}

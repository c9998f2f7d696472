// Stand-in for innoextract in tests: takes exactly the launcher's argument
// vector (-s -I app -d DIR INSTALLER) and unpacks the app/ entries of a
// stand-in installer written by make-game-copy into DIR. Quiet on success,
// like innoextract -s; a message and a non-zero exit otherwise.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "stand_in_tar.h"
#include "utf8_path.h"

namespace fs = std::filesystem;

namespace {

// Reports the message on stderr and returns exit status 1, so main can store the call's result as
// its own.
int fail(const std::string &message)
{
    std::fprintf(stderr, "fake-innoextract: %s\n", message.c_str());
    return 1;
}

// Unpacks only the entry named app itself and names starting with app/.
bool wanted(const std::string &name) { return name == "app" || name.rfind("app/", 0) == 0; }

// The archive may come from anywhere: nothing may land outside DIR.
bool safe(const std::string &name)
{
    // Refuses empty and absolute names, and below, any .. component, so out_dir / name cannot
    // climb above out_dir.
    if (name.empty() || name[0] == '/')
        return false;
    for (const fs::path &part : utf8_path(name))
        if (part == "..")
            return false;
    return true;
}

// Discards bytes in block-sized reads; a short read means the archive ended early.
bool skip(std::FILE *in, uint64_t bytes)
{
    char buffer[kTarBlock];
    while (bytes > 0) {
        const size_t chunk = size_t(std::min<uint64_t>(bytes, sizeof buffer));
        if (std::fread(buffer, 1, chunk, in) != chunk)
            return false;
        bytes -= chunk;
    }
    return true;
}

// Folder errors are ignored because they surface as the open failing. Data is copied in 1 MiB
// pieces, and a short read or a failed write ends the copy as a failure.
bool extract(std::FILE *in, const fs::path &target, uint64_t size)
{
    std::error_code ignored;
    fs::create_directories(target.parent_path(), ignored);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    std::vector<char> buffer(1 << 20);
    bool good = true;
    while (good && size > 0) {
        const size_t chunk = size_t(std::min<uint64_t>(size, buffer.size()));
        good = std::fread(buffer.data(), 1, chunk, in) == chunk &&
               out.write(buffer.data(), static_cast<std::streamsize>(chunk));
        size -= chunk;
    }
    return out.flush() && good;
}

}  // namespace

int main(int argc, char **argv)
{
    // Only the exact seven-argument form is accepted. Anything else exits 2, while archive errors
    // exit 1.
    const bool launcher_arguments = argc == 7 && std::strcmp(argv[1], "-s") == 0 && std::strcmp(argv[2], "-I") == 0 &&
                                    std::strcmp(argv[3], "app") == 0 && std::strcmp(argv[4], "-d") == 0;
    if (!launcher_arguments) {
        std::fprintf(stderr, "usage: fake-innoextract -s -I app -d DIR INSTALLER\n");
        return 2;
    }
    const fs::path out_dir = utf8_path(argv[5]);
    const char *installer = argv[6];

    std::FILE *in = std::fopen(installer, "rb");
    if (!in)
        return fail(std::string("cannot open ") + installer + ": " + std::strerror(errno));
    int result = 0;
    for (;;) {
        char block[kTarBlock];
        TarEntry entry;
        if (std::fread(block, 1, sizeof block, in) != sizeof block) {
            result = fail(std::string(installer) + " is not a stand-in installer (truncated)");
            break;
        }
        const TarBlock kind = tar_parse_header(block, entry);
        if (kind == TarBlock::end)
            break;
        if (kind == TarBlock::invalid) {
            result = fail(std::string(installer) + " is not a stand-in installer");
            break;
        }
        // Folder entries carry no data, whatever their size field says. A 700-byte file is
        // followed by its 700 bytes and then tar_padding(700) more.
        const uint64_t stored = (entry.type == '5') ? 0 : entry.size;
        bool good;
        // Unwanted entries are skipped before the name check, so only names that would be written
        // must pass safe.
        if (!wanted(entry.name)) {
            good = skip(in, stored);
        } else if (!safe(entry.name)) {
            result = fail("unsafe entry name " + entry.name);
            break;
        } else if (entry.type == '5') {
            std::error_code ignored;
            fs::create_directories(out_dir / utf8_path(entry.name), ignored);
            good = true;
        } else if (entry.type == '0' || entry.type == '\0') {
            good = extract(in, out_dir / utf8_path(entry.name), stored);
        } else {
            good = skip(in, stored);
        }
        // Padding is skipped after every entry, so the next read starts at a header.
        if (!good || !skip(in, tar_padding(stored))) {
            result = fail("cannot unpack " + entry.name);
            break;
        }
    }
    std::fclose(in);
    return result;
}

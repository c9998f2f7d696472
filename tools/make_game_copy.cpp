// Writes a synthetic copy of the game (made-up bytes, never any real game's),
// its manifest and optionally a stand-in installer holding it. The same
// arguments always give the same bytes.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "sha256.h"
#include "stand_in_tar.h"
#include "utf8_path.h"

namespace fs = std::filesystem;

namespace {

// Printed whenever parse fails, whether for a missing value, an unknown option or a value out of
// range; main then exits 2.
const char kUsage[] =
    "usage: make-game-copy --out DIR [--files N] [--total-bytes B] [--seed S]\n"
    "                      [--folder-words W] [--manifest FILE]\n"
    "                      [--installer FILE [--exe-depth D]]\n"
    "\n"
    "Writes a made-up copy of the game into DIR: Game.exe at its top and N-1\n"
    "data files (default N 300) in nested folders whose names mix letter case,\n"
    "about B bytes in all (default 4194304). Same arguments, same bytes; the\n"
    "seed (default 1) changes every byte and name. Folder names come from W\n"
    "words (1 to 12, default 12), up to three levels deep.\n"
    "  --manifest FILE   also write the copy's manifest: one line per file,\n"
    "                    64 hex digits, two blanks, the path ('/' between\n"
    "                    folders), LF ends; lines shuffled, and some folder and\n"
    "                    file names spelled in another letter case than on disk\n"
    "                    (Game.exe always as is).\n"
    "  --installer FILE  also write the copy as a stand-in installer for\n"
    "                    fake-innoextract: a ustar archive whose app/ entries\n"
    "                    hold the copy with Game.exe D folder levels below the\n"
    "                    unpack folder (--exe-depth, default 1: app/Game.exe;\n"
    "                    2: app/Setup1/Game.exe, ...), plus one entry outside app/.\n";

// One step of the generator that every name, size and byte comes from. It advances state and
// returns a mixed 64-bit value, so equal seeds give equal sequences.
uint64_t splitmix64(uint64_t &state)
{
    uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// Values are picked modulo 4 and other_case steps to the next one, so this order decides which
// spellings pair up.
enum class Case { as_is, upper, lower, alternating };

// Styles act on each byte; alternating upper-cases even positions, so "Data" becomes "DaTa".
// Passing an unsigned char keeps toupper and tolower defined for bytes above 127.
std::string spell(const std::string &name, Case style)
{
    std::string out = name;
    for (size_t i = 0; i < out.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(out[i]);
        switch (style) {
        case Case::as_is:
            break;
        case Case::upper:
            out[i] = char(std::toupper(c));
            break;
        case Case::lower:
            out[i] = char(std::tolower(c));
            break;
        case Case::alternating:
            out[i] = char(i % 2 ? std::tolower(c) : std::toupper(c));
            break;
        }
    }
    return out;
}

// Always returns a different style, with alternating wrapping to as_is, though a name without
// letters is spelled the same either way.
Case other_case(Case style) { return Case((int(style) + 1) % 4); }

struct GameFile {
    std::string disk_path;      ///< relative, '/' separated, as written to DIR
    std::string manifest_path;  ///< the same file as the manifest spells it
    uint64_t size = 0;
    std::string digest;
};

// Defaults match kUsage: 300 files, 4 << 20 = 4194304 bytes, seed 1, depth 1 and all 12 folder
// words.
struct Options {
    std::string out, manifest, installer;
    long long files = 300;
    long long total_bytes = 4 << 20;
    unsigned long long seed = 1;
    int exe_depth = 1;
    int folder_words = 12;
};

// Every option takes a value, so an option left last without one fails, and a repeated option
// keeps its last value. Numbers that do not parse read as 0, which the checks below reject except
// for --total-bytes and --seed.
bool parse(int argc, char **argv, Options &options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            return false;
        const char *value = argv[++i];
        if (arg == "--out")
            options.out = value;
        else if (arg == "--files")
            options.files = std::atoll(value);
        else if (arg == "--total-bytes")
            options.total_bytes = std::atoll(value);
        else if (arg == "--seed")
            options.seed = std::strtoull(value, nullptr, 10);
        else if (arg == "--manifest")
            options.manifest = value;
        else if (arg == "--installer")
            options.installer = value;
        else if (arg == "--exe-depth")
            options.exe_depth = std::atoi(value);
        else if (arg == "--folder-words")
            options.folder_words = std::atoi(value);
        else
            return false;
    }
    return !options.out.empty() && options.files >= 1 && options.total_bytes >= 0 && options.exe_depth >= 1 &&
           options.folder_words >= 1 && options.folder_words <= 12;
}

// Names and sizes of every file; Game.exe first, the data files after it.
std::vector<GameFile> plan_files(const Options &options)
{
    static const char *const folders[] = {"Data",   "Maps", "Cars",  "Sound", "Textures", "Music",
                                          "Tracks", "Menu", "Fonts", "Video", "Skins",    "Replays"};
    static const char *const stems[] = {"part", "track", "car", "tex", "snd", "cfg"};
    static const char *const extensions[] = {".dat", ".BIN", ".Tex", ".wav", ".TXT", ".map"};
    constexpr size_t folder_count = sizeof folders / sizeof *folders;

    // rng runs through the whole plan in a fixed order of draws. Adding or moving one draw
    // therefore changes every later name and size for the same seed.
    uint64_t rng = options.seed;
    // One spelling per folder word on disk and one in the manifest, so that
    // no folder holds two names that differ only in letter case.
    Case disk_case[folder_count], manifest_case[folder_count];
    // Spellings are drawn per folder word, not per path. The manifest keeps the disk spelling or
    // takes the next style, each half the time.
    for (size_t w = 0; w < folder_count; ++w) {
        disk_case[w] = Case(splitmix64(rng) % 4);
        manifest_case[w] = splitmix64(rng) % 2 ? other_case(disk_case[w]) : disk_case[w];
    }

    std::vector<GameFile> files(size_t(options.files));
    files[0].disk_path = files[0].manifest_path = "Game.exe";
    for (size_t i = 1; i < files.size(); ++i) {
        std::string disk, manifest;
        // Each file gets zero to three folders, each word drawn among the first folder_words
        // names. A word may repeat, as in Data/Data/.
        const int depth = int(splitmix64(rng) % 4);
        for (int level = 0; level < depth; ++level) {
            const size_t w = splitmix64(rng) % size_t(options.folder_words);
            disk += spell(folders[w], disk_case[w]) + "/";
            manifest += spell(folders[w], manifest_case[w]) + "/";
        }
        char name[64];
        // The index, printed with at least four digits, keeps names distinct across folders even
        // when stem, extension and case repeat.
        std::snprintf(name, sizeof name, "%s%04zu%s", stems[splitmix64(rng) % 6], i, extensions[splitmix64(rng) % 6]);
        const Case name_case = Case(splitmix64(rng) % 4);
        disk += spell(name, name_case);
        // Every third file's own name is spelled in another style in the manifest, independent of
        // any folder change.
        manifest += spell(name, i % 3 == 0 ? other_case(name_case) : name_case);
        files[i].disk_path = disk;
        files[i].manifest_path = manifest;
    }

    // Sizes: weights from 1 to 3, scaled to the total; the last file takes the rest.
    std::vector<uint64_t> weights(files.size());
    uint64_t weight_sum = 0;
    for (uint64_t &w : weights)
        weight_sum += (w = 1000 + splitmix64(rng) % 2000);
    uint64_t assigned = 0;
    for (size_t i = 0; i + 1 < files.size(); ++i) {
        // Multiplying before dividing keeps small totals spread out. Weights 1000, 2000 and 1000
        // with 4000 bytes give 1000 and 2000, and the last file takes 1000.
        files[i].size = uint64_t(options.total_bytes) * weights[i] / weight_sum;
        assigned += files[i].size;
    }
    // The last file absorbs the rounding, so sizes add up to total_bytes exactly; with one file,
    // Game.exe takes all of it.
    files.back().size = uint64_t(options.total_bytes) - assigned;
    return files;
}

// Where one file's bytes go. write_all skips a null member, so the archive is fed only when
// --installer was given.
struct Sink {
    std::FILE *copy = nullptr;
    std::FILE *installer = nullptr;
};

bool write_all(std::FILE *file, const void *data, size_t size)
{
    return !file || std::fwrite(data, 1, size, file) == size;
}

// Streams one file's made-up bytes into the copy and the installer, hashing them on the way.
bool write_content(GameFile &file, uint64_t seed, size_t index, const Sink &sink)
{
    static std::vector<unsigned char> buffer(1 << 20);
    // The stream depends only on seed and index, so a file's bytes do not change when other files
    // change size.
    uint64_t rng = seed * 0x100000001b3ull + index;
    Sha256Context ctx;
    sha256_init(&ctx);
    uint64_t left = file.size;
    bool first = true;
    while (left > 0) {
        const size_t chunk = size_t(std::min<uint64_t>(left, buffer.size()));
        // Fills the buffer with 8-byte words and cuts the last one short: 13 bytes take one word
        // and 5 bytes of the next. The buffer size is a multiple of 8, so cuts fall only at a
        // file's end.
        for (size_t i = 0; i < chunk; i += 8) {
            const uint64_t word = splitmix64(rng);
            std::memcpy(buffer.data() + i, &word, std::min<size_t>(8, chunk - i));
        }
        // Only Game.exe's first two bytes are replaced, and before hashing, so its digest covers
        // them. Shorter files are left alone.
        if (first && index == 0 && chunk >= 2)
            std::memcpy(buffer.data(), "MZ", 2);  // looks like an executable, means nothing
        first = false;
        sha256_update(&ctx, buffer.data(), chunk);
        if (!write_all(sink.copy, buffer.data(), chunk) || !write_all(sink.installer, buffer.data(), chunk))
            return false;
        left -= chunk;
    }
    unsigned char digest[32];
    char hex[65];
    sha256_final(&ctx, digest);
    digest_to_hex(digest, hex);
    file.digest = hex;
    return true;
}

int fail(const std::string &what)
{
    std::fprintf(stderr, "make-game-copy: %s\n", what.c_str());
    return 1;
}

bool write_tar_entry(std::FILE *tar, const std::string &name, uint64_t size)
{
    char block[kTarBlock];
    return tar_make_header(block, name, size, false) && write_all(tar, block, sizeof block);
}

bool pad_tar(std::FILE *tar, uint64_t size)
{
    // Writes zeros up to the end of the last data block, so the next header starts on a block
    // boundary.
    static const char zeros[kTarBlock] = {};
    return write_all(tar, zeros, size_t(tar_padding(size)));
}

}  // namespace

int main(int argc, char **argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::vector<GameFile> files = plan_files(options);

    std::FILE *tar = nullptr;
    std::string app_prefix = "app/";
    if (!options.installer.empty()) {
        // Depth D adds D-1 Setup folders: depth 3 gives app/Setup1/Setup2/Game.exe.
        for (int level = 2; level <= options.exe_depth; ++level)
            app_prefix += "Setup" + std::to_string(level - 1) + "/";
        fs::path parent = utf8_path(options.installer).parent_path();
        std::error_code ignored;
        if (!parent.empty())
            fs::create_directories(parent, ignored);
        tar = std::fopen(options.installer.c_str(), "wb");
        if (!tar)
            return fail("cannot write " + options.installer);
        // Real installers hold more than the game; the unpacker is asked for app/ only.
        const std::string note = "made-up setup data, not part of the game\n";
        // This entry sits outside app/, so an unpacker asked for app/ only has to skip its data
        // and padding.
        if (!write_tar_entry(tar, "tmp/setup-notes.txt", note.size()) || !write_all(tar, note.data(), note.size()) ||
            !pad_tar(tar, note.size()))
            return fail("cannot write " + options.installer);
    }

    // Each file's header goes into the archive before its data, which write_content streams to the
    // copy and the archive at once. The sizes already fixed by plan_files make this order
    // possible.
    for (size_t i = 0; i < files.size(); ++i) {
        GameFile &file = files[i];
        const fs::path target = utf8_path(options.out) / file.disk_path;
        std::error_code ignored;
        fs::create_directories(target.parent_path(), ignored);
        Sink sink;
        sink.copy = std::fopen(utf8_text(target).c_str(), "wb");
        if (!sink.copy)
            return fail("cannot write " + utf8_text(target));
        sink.installer = tar;
        if (tar && !write_tar_entry(tar, app_prefix + file.disk_path, file.size))
            return fail("cannot write " + options.installer);
        const bool written = write_content(file, options.seed, i, sink);
        // The copy is closed even when writing failed, and in the archive, padding follows each
        // file's data.
        if (std::fclose(sink.copy) != 0 || !written || (tar && !pad_tar(tar, file.size)))
            return fail("cannot write " + utf8_text(target));
    }

    if (tar) {
        static const char end[2 * kTarBlock] = {};
        if (!write_all(tar, end, sizeof end) || std::fclose(tar) != 0)
            return fail("cannot write " + options.installer);
    }

    if (!options.manifest.empty()) {
        // Shuffled, so that the manifest's order is neither the disk's nor the files'.
        std::vector<size_t> order(files.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // A separate generator seeded from --seed shuffles the indexes Fisher-Yates style, so
        // equal arguments give an equal order.
        uint64_t rng = options.seed ^ 0x5eedull;
        for (size_t i = order.size(); i > 1; --i)
            std::swap(order[i - 1], order[splitmix64(rng) % i]);
        fs::path parent = utf8_path(options.manifest).parent_path();
        std::error_code ignored;
        if (!parent.empty())
            fs::create_directories(parent, ignored);
        std::FILE *manifest = std::fopen(options.manifest.c_str(), "wb");
        if (!manifest)
            return fail("cannot write " + options.manifest);
        // Digests are filled in by write_content, so the manifest can only be written once every
        // file has been.
        for (size_t index : order)
            std::fprintf(manifest, "%s  %s\n", files[index].digest.c_str(), files[index].manifest_path.c_str());
        if (std::fclose(manifest) != 0)
            return fail("cannot write " + options.manifest);
    }
    return 0;
}

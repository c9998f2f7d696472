// Benchmark driver for bench/copy_check.sh:
//   copy-check-bench check BUNDLE USER ROOT   runs check_game_copy(ROOT)
//   copy-check-bench copy ROOT DEST           SDL_CopyFile of every file below ROOT alone
//   copy-check-bench floor ROOT DEST          the check's own work on every file below
//                                             ROOT by its known path: copy to a temporary
//                                             name, hash the copy, rename it
// Each prints the milliseconds of its work alone (after start-up; for floor,
// after the paths were gathered) on stdout. Exit 0 on success; on failure the
// status (or SDL's error) goes to stderr.
#include <SDL3/SDL.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "copy_check.h"
#include "folders.h"
#include "layout.h"
#include "roots.h"
#include "sha256.h"
#include "status.h"

namespace fs = std::filesystem;

namespace {

void print_elapsed(Uint64 start) { std::printf("%.3f\n", double(SDL_GetTicksNS() - start) / 1e6); }

int check(const char *bundle, const char *user, const char *root)
{
    status_lock = SDL_CreateMutex();
    SDL_strlcpy(bundle_dir, bundle, sizeof bundle_dir);
    SDL_strlcpy(user_dir, user, sizeof user_dir);
    SDL_strlcpy(version_line, "bench", sizeof version_line);
    const Uint64 start = SDL_GetTicksNS();
    if (!check_game_copy(root)) {
        std::fprintf(stderr, "check failed: %s: %s\n", status.title, status.detail);
        return 1;
    }
    print_elapsed(start);
    return 0;
}

int copy(const char *root, const char *dest)
{
    const Uint64 start = SDL_GetTicksNS();
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file())
            continue;
        const fs::path target = fs::path(dest) / fs::relative(entry.path(), root);
        create_dirs(target.parent_path().c_str());
        if (!SDL_CopyFile(entry.path().c_str(), target.c_str())) {
            std::fprintf(stderr, "copy failed: %s\n", SDL_GetError());
            return 1;
        }
    }
    print_elapsed(start);
    return 0;
}

struct FloorItem {
    std::string source, temporary, destination;  ///< a folder to make when source is empty
};

int copy_hash_rename(const char *root, const char *dest)
{
    // Folders come before what they hold.
    std::vector<FloorItem> items = {{"", "", dest}};
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(root)) {
        const fs::path target = fs::path(dest) / fs::relative(entry.path(), root);
        if (entry.is_directory())
            items.push_back({"", "", target.string()});
        else if (entry.is_regular_file())
            items.push_back({entry.path().string(), (target.parent_path() / copy_temp).string(), target.string()});
    }
    const Uint64 start = SDL_GetTicksNS();
    for (const FloorItem &item : items) {
        if (item.source.empty()) {
            SDL_CreateDirectory(item.destination.c_str());
            continue;
        }
        DigestHex digest;
        if (!SDL_CopyFile(item.source.c_str(), item.temporary.c_str()) ||
            !sha256_file(item.temporary.c_str(), digest) ||
            !SDL_RenamePath(item.temporary.c_str(), item.destination.c_str())) {
            std::fprintf(stderr, "floor failed: %s\n", SDL_GetError());
            return 1;
        }
    }
    print_elapsed(start);
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && std::strcmp(argv[1], "check") == 0)
        return check(argv[2], argv[3], argv[4]);
    if (argc == 4 && std::strcmp(argv[1], "copy") == 0)
        return copy(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "floor") == 0)
        return copy_hash_rename(argv[2], argv[3]);
    std::fprintf(stderr, "usage: copy-check-bench check BUNDLE USER ROOT | copy ROOT DEST | floor ROOT DEST\n");
    return 2;
}

// Benchmark driver for bench/copy_check.sh:
//   copy-check-bench check BUNDLE USER ROOT   runs check_game_copy(ROOT)
//   copy-check-bench copy ROOT DEST           SDL_CopyFile of every file below ROOT alone
// Exit 0 on success; on failure the status (or SDL's error) goes to stderr.
#include <SDL3/SDL.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "copy_check.h"
#include "folders.h"
#include "roots.h"
#include "status.h"

namespace fs = std::filesystem;

namespace {

int check(const char *bundle, const char *user, const char *root)
{
    status_lock = SDL_CreateMutex();
    SDL_strlcpy(bundle_dir, bundle, sizeof bundle_dir);
    SDL_strlcpy(user_dir, user, sizeof user_dir);
    SDL_strlcpy(version_line, "bench", sizeof version_line);
    if (check_game_copy(root))
        return 0;
    std::fprintf(stderr, "check failed: %s: %s\n", status.title, status.detail);
    return 1;
}

int copy(const char *root, const char *dest)
{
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
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && std::strcmp(argv[1], "check") == 0)
        return check(argv[2], argv[3], argv[4]);
    if (argc == 4 && std::strcmp(argv[1], "copy") == 0)
        return copy(argv[2], argv[3]);
    std::fprintf(stderr, "usage: copy-check-bench check BUNDLE USER ROOT | copy ROOT DEST\n");
    return 2;
}

#include "copy_search.h"

#include <SDL3/SDL.h>

#include "setup/folders.h"
#include "setup/layout.h"
#include "setup/paths.h"

PathBuffer found_copy_path;
int copy_found;

namespace {

constexpr const char *home_candidates[] = {
    "GOG Games/RALLOX", "Games/Heroic/RALLOX", "Games/gog/rallox", "Games/rallox/drive_c/GOG Games/RALLOX",
    "GOG Games/Rallox",
};

// Default install folders of the store and its client; their content is left
// for the setup job to judge.
constexpr const char *drive_candidates[] = {
    "C:/GOG Games/RALLOX",
    "C:/Program Files (x86)/GOG Galaxy/Games/RALLOX",
    "C:/Program Files (x86)/GOG.com/RALLOX",
};

void take_hit(const char *path)
{
    SDL_strlcpy(found_copy_path, path, sizeof found_copy_path);
    copy_found = 1;
}

}  // namespace

void find_installed_copy()
{
    // A candidate whose path does not fit is passed over, like one that does not exist.
    PathBuffer candidate;
    PathBuffer game_dir;
    if (join_path(candidate, user_dir, user_files::game) && find_game_dir(candidate, game_dir)) {
        take_hit(game_dir);
        return;
    }

    const char *home = SDL_getenv("HOME");
    if (!home)
        home = SDL_getenv("USERPROFILE");
    if (!home) {
        copy_found = 0;
        return;
    }

    for (const char *relative : home_candidates) {
        if (join_path(candidate, home, relative) && SDL_GetPathInfo(candidate, nullptr) &&
            find_game_dir(candidate, game_dir)) {
            take_hit(game_dir);
            return;
        }
    }
    for (const char *path : drive_candidates) {
        if (SDL_GetPathInfo(path, nullptr)) {
            take_hit(path);
            return;
        }
    }
    copy_found = 0;
}

void reset_copy_search()
{
    copy_found = 0;
    found_copy_path[0] = '\0';
}

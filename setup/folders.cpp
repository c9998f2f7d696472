#include "folders.h"

#include <SDL3/SDL.h>

#include "paths.h"
#include "platform.h"

bool is_path_separator(char c) { return c == '/' || c == '\\'; }

void cut_trailing_separator(char *path)
{
    const size_t len = SDL_strlen(path);
    if (len > 0 && is_path_separator(path[len - 1]))
        path[len - 1] = '\0';
}

void create_dirs(const char *path)
{
    PathBuffer work;
    SDL_strlcpy(work, path, sizeof work);
    if (work[0] == '\0')
        return;  // nothing to create; the scan below starts at the second byte
    for (char *p = work + 1; *p; ++p) {
        if (is_path_separator(*p)) {
            const char separator = *p;
            *p = '\0';
            SDL_CreateDirectory(work);
            *p = separator;
        }
    }
    SDL_CreateDirectory(work);
}

SDL_EnumerationResult SDLCALL remove_tree_callback(void *, const char *dirname, const char *fname)
{
    // A cut path could name something else: such an entry stays, like one
    // that cannot be removed.
    PathBuffer path;
    if (!join_listed_path(path, sizeof path, dirname, fname))
        return SDL_ENUM_CONTINUE;
    // The tree may hold what an untrusted installer wrote: a link is removed
    // itself, never followed, so nothing outside the tree can be deleted.
    SDL_PathInfo info;
    if (!path_is_link(path) && SDL_GetPathInfo(path, &info) && info.type == SDL_PATHTYPE_DIRECTORY)
        SDL_EnumerateDirectory(path, remove_tree_callback, nullptr);
    clear_read_only(path);
    SDL_RemovePath(path);
    return SDL_ENUM_CONTINUE;
}

bool remove_tree(const char *path)
{
    // An empty path names no folder, but Windows would list the current
    // drive's root for it.
    if (path[0] == '\0')
        return false;
    if (!path_is_link(path))
        SDL_EnumerateDirectory(path, remove_tree_callback, nullptr);
    clear_read_only(path);
    SDL_RemovePath(path);
    // A dangling link is not found by the path information, which follows it.
    return !SDL_GetPathInfo(path, nullptr) && !path_is_link(path);
}

SDL_EnumerationResult SDLCALL find_game_exe_callback(void *userdata, const char *dirname, const char *fname)
{
    GameExeSearch *search = static_cast<GameExeSearch *>(userdata);
    PathBuffer path;
    const bool path_fits = join_listed_path(path, sizeof path, dirname, fname);

    if (SDL_strcasecmp(fname, "Game.exe") == 0) {
        SDL_strlcpy(search->out_dir, dirname, search->out_capacity);
        cut_trailing_separator(search->out_dir);
        search->found = 1;
        return SDL_ENUM_SUCCESS;
    }
    // A folder whose path does not fit is not entered, like one that cannot be read.
    if (search->depth > 2 || !path_fits)
        return SDL_ENUM_CONTINUE;
    SDL_PathInfo info;
    if (!SDL_GetPathInfo(path, &info) || info.type != SDL_PATHTYPE_DIRECTORY)
        return SDL_ENUM_CONTINUE;
    search->depth += 1;
    SDL_EnumerateDirectory(path, find_game_exe_callback, search);
    search->depth -= 1;
    return search->found ? SDL_ENUM_SUCCESS : SDL_ENUM_CONTINUE;
}

int find_game_dir(const char *root, PathBuffer &out_dir)
{
    if (root[0] == '\0')
        return 0;  // as in remove_tree: not the drive's root
    GameExeSearch search = {out_dir, sizeof out_dir, 0, 0};
    SDL_EnumerateDirectory(root, find_game_exe_callback, &search);
    return search.found;
}

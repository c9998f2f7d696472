#include "stamps.h"

#include <SDL3/SDL.h>

#include "layout.h"

bool build_is_current()
{
    PathJoins joins;
    PathBuffer stamp_path, game_path;
    joins.join(stamp_path, user_dir, user_files::build_stamp);
    joins.join(game_path, user_dir, user_files::game_program);
    if (joins.cut)
        return false;
    char *stamp = static_cast<char *>(SDL_LoadFile(stamp_path, nullptr));
    if (!stamp)
        return false;
    const bool current = SDL_strcmp(stamp, version_line) == 0;
    SDL_free(stamp);
    return current && SDL_GetPathInfo(game_path, nullptr);
}

bool write_version_stamp(const char *path) { return SDL_SaveFile(path, version_line, SDL_strlen(version_line)); }

void write_build_stamp()
{
    PathBuffer stamp_path;
    if (join_path(stamp_path, user_dir, user_files::build_stamp))
        write_version_stamp(stamp_path);
}

void join_build_stamp(PathJoins &joins, BuildStampAside &aside)
{
    joins.join(aside.stamp, user_dir, user_files::build_stamp);
    joins.join(aside.aside, user_dir, user_files::set_aside_stamp);
    aside.moved = false;
}

void set_build_stamp_aside(BuildStampAside &aside)
{
    SDL_RemovePath(aside.aside);
    aside.moved = SDL_RenamePath(aside.stamp, aside.aside);
    if (!aside.moved)
        SDL_RemovePath(aside.stamp);  // missing, or it can't be moved: it must not stay
}

void end_build_stamp_aside(const BuildStampAside &aside, bool linked)
{
    if (!aside.moved)
        return;
    if (linked)
        SDL_RemovePath(aside.aside);
    else
        SDL_RenamePath(aside.aside, aside.stamp);
}

bool check_stamp_present(const char *path) { return SDL_GetPathInfo(path, nullptr); }

void write_check_stamp(const char *path) { write_version_stamp(path); }

void drop_check_stamp(const char *path) { SDL_RemovePath(path); }

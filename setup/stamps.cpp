/*
 * Reads and writes the version stamps in the user folder and moves the earlier build aside around
 * a link. Every stamp holds version_line, and build_is_current compares the stamp file's bytes
 * against it. set_earlier_build_aside and end_earlier_build_aside bracket one link and share an
 * EarlierBuild that join_earlier_build fills.
 */
#include "stamps.h"

#include <SDL3/SDL.h>

#include "layout.h"
#include "platform.h"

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
    // SDL_LoadFile ends the data with a NUL, so the comparison is exact: a stamp with a trailing
    // newline or another version does not count.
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

namespace {

bool present(const char *path) { return SDL_GetPathInfo(path, nullptr); }

// Read-only ones too: on Windows that attribute stops a removal.
void remove_file(const char *path)
{
    clear_read_only(path);
    SDL_RemovePath(path);
}

}  // namespace

void join_earlier_build(PathJoins &joins, EarlierBuild &earlier)
{
    joins.join(earlier.program, user_dir, user_files::game_program);
    joins.join(earlier.stamp, user_dir, user_files::build_stamp);
    joins.join(earlier.program_aside, user_dir, user_files::set_aside_program);
    joins.join(earlier.stamp_aside, user_dir, user_files::set_aside_stamp);
    earlier.program_kept = earlier.stamp_kept = false;
}

void set_earlier_build_aside(EarlierBuild &earlier)
{
    earlier.program_kept = earlier.stamp_kept = false;
    if (present(earlier.program_aside) && !present(earlier.stamp)) {
        remove_file(earlier.program);
        earlier.program_kept = true;
        earlier.stamp_kept = present(earlier.stamp_aside);
        return;
    }
    // Left by a good link that could not drop them: they belong to no build.
    remove_file(earlier.program_aside);
    remove_file(earlier.stamp_aside);
    if (present(earlier.stamp)) {
        // If the rename fails, the stamp is removed rather than left beside the program the linker
        // is about to replace.
        earlier.stamp_kept = SDL_RenamePath(earlier.stamp, earlier.stamp_aside);
        if (!earlier.stamp_kept)
            remove_file(earlier.stamp);
    }
    if (present(earlier.program))
        earlier.program_kept = SDL_RenamePath(earlier.program, earlier.program_aside);
    if (!earlier.program_kept && earlier.stamp_kept) {
        remove_file(earlier.stamp_aside);
        earlier.stamp_kept = false;
    }
}

void end_earlier_build_aside(const EarlierBuild &earlier, bool linked)
{
    if (linked) {
        remove_file(earlier.program_aside);
        remove_file(earlier.stamp_aside);
        return;
    }
    // Cleared first so the name is free for the earlier program, and so that no partial output
    // stays there when nothing was kept.
    remove_file(earlier.program);
    // The stamp comes back only after its program did. If that rename fails, the stamp stays aside
    // and never stands beside a missing program.
    if (earlier.program_kept && SDL_RenamePath(earlier.program_aside, earlier.program) && earlier.stamp_kept)
        SDL_RenamePath(earlier.stamp_aside, earlier.stamp);
}

bool check_stamp_present(const char *path) { return SDL_GetPathInfo(path, nullptr); }

void write_check_stamp(const char *path) { write_version_stamp(path); }

void drop_check_stamp(const char *path) { SDL_RemovePath(path); }

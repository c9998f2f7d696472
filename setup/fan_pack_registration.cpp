#include "fan_pack_registration.h"

#include <SDL3/SDL.h>

#include <string_view>

#include "layout.h"
#include "paths.h"
#include "roots.h"
#include "status.h"

namespace {

const char mods_header[] = "# RALLOX: folders of fan cars and maps, one per line\n";
const char mods_switch[] = "\nmods = on\n";

// Searches all size bytes: a NUL in the file must not hide what follows it,
// or every run would append the lines behind it again.
bool holds(const char *text, size_t size, const char *wanted)
{
    return text && std::string_view(text, size).find(wanted) != std::string_view::npos;
}

// Adds line to pending unless text (null: no file) already holds it.
void gather_missing_line(const char *text, size_t size, const char *line, char *pending, size_t capacity)
{
    if (!holds(text, size, line))
        SDL_strlcat(pending, line, capacity);
}

// "<kind> <mods_dir>/<folder>\n", the folder joined as every path below
// mods_dir is ('\' below a \\?\ root, which the game could not open otherwise).
void mods_line(char (&line)[1200], const char *kind, const char *mods_dir, const char *folder)
{
    char path[1100];  // mods_dir (at most 1023 bytes) and the name always fit
    join_path(path, mods_dir, folder);
    SDL_snprintf(line, sizeof line, "%s %s\n", kind, path);
}

void append_missing_mods_lines(const char *mods_path, const char *mods_dir)
{
    size_t loaded_size = 0;
    char *loaded = static_cast<char *>(SDL_LoadFile(mods_path, &loaded_size));

    // Two lines of at most 1199 characters each always fit, so a buffer on
    // the stack is enough and cannot fail to be obtained.
    char pending[4096];
    pending[0] = '\0';
    char line[1200];
    mods_line(line, "cars", mods_dir, "Cars");
    gather_missing_line(loaded, loaded_size, line, pending, sizeof pending);
    mods_line(line, "maps", mods_dir, "Maps");
    gather_missing_line(loaded, loaded_size, line, pending, sizeof pending);

    if (SDL_IOStream *out = SDL_IOFromFile(mods_path, "ab")) {
        if (!loaded)
            SDL_IOprintf(out, "%s", mods_header);
        // Appending right behind a last line without its line feed would glue
        // two entries into one line that the game cannot read.
        else if (pending[0] && loaded_size > 0 && loaded[loaded_size - 1] != '\n')
            SDL_IOprintf(out, "\n");
        SDL_IOprintf(out, "%s", pending);
        SDL_CloseIO(out);
    }
    SDL_free(loaded);
}

void switch_mods_on(const char *options_path)
{
    size_t size = 0;
    char *options = static_cast<char *>(SDL_LoadFile(options_path, &size));
    if (!holds(options, size, "\nmods = on")) {
        if (SDL_IOStream *out = SDL_IOFromFile(options_path, "ab")) {
            SDL_IOprintf(out, "%s", mods_switch);
            SDL_CloseIO(out);
        }
    }
    SDL_free(options);
}

}  // namespace

void register_fan_pack(const char *mods_dir)
{
    // Like a file that cannot be opened, a path that does not fit is skipped:
    // nothing is ever written under its beginning.
    PathBuffer mods_path, options_path;
    if (join_path(mods_path, user_dir, user_files::mods_list))
        append_missing_mods_lines(mods_path, mods_dir);
    if (join_path(options_path, user_dir, user_files::options))
        switch_mods_on(options_path);

    set_progress(1.0);
    set_status("Fan cars and maps added", "they show up in the game's car and map lists");
}

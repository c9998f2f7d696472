#include "startup.h"

#include <SDL3/SDL.h>

#include "embedded_font.h"
#include "user_folder.h"
#include "window_state.h"

#include "setup/folders.h"
#include "setup/game_start.h"
#include "setup/layout.h"
#include "setup/paths.h"
#include "setup/roots.h"
#include "setup/stamps.h"

void resolve_folders()
{
    if (const char *bundle = SDL_getenv("RALLOX_BUNDLE")) {
        SDL_strlcpy(bundle_dir, bundle, sizeof bundle_dir);
    } else if (const char *base = SDL_GetBasePath()) {
        SDL_strlcpy(bundle_dir, base, sizeof bundle_dir);
        cut_trailing_separator(bundle_dir);
    } else {
        // No way to learn where the program lies: the bundle is looked for
        // in the current folder.
        SDL_strlcpy(bundle_dir, ".", sizeof bundle_dir);
    }

    if (const char *user = SDL_getenv("RALLOX_USER"))
        SDL_strlcpy(user_dir, user, sizeof user_dir);
    else
        default_user_dir(user_dir);
    create_dirs(user_dir);
}

void read_version_line()
{
    // A path that does not fit counts as a VERSION that cannot be read: its
    // beginning may name another file.
    PathBuffer path;
    char *data = nullptr;
    if (join_path(path, bundle_dir, bundle_files::version))
        data = static_cast<char *>(SDL_LoadFile(path, nullptr));
    SDL_strlcpy(version_line, data ? data : "unknown", sizeof version_line);
    SDL_free(data);
    for (char *p = version_line; *p; ++p) {
        if (*p == '\r' || *p == '\n')
            *p = '\0';
    }
    // Only the first blank counts: "RALLOX 1.2 beta" shows "1.2".
    version_number[0] = '\0';
    const char *blank = SDL_strchr(version_line, ' ');
    if (blank && blank[1] >= '0' && blank[1] <= '9') {
        SDL_strlcpy(version_number, blank + 1, sizeof version_number);
        if (char *end = SDL_strchr(version_number, ' '))
            *end = '\0';
    }
}

CommandLine parse_command_line(int argc, char **argv)
{
    CommandLine options;
    for (int i = 1; i < argc; ++i) {
        if (SDL_strcmp(argv[i], "--setup") == 0)
            options.force_window = true;
        else if (SDL_strcmp(argv[i], "--setup-from") == 0 && i + 1 < argc)
            options.source_arg = argv[++i];
        else if (SDL_strcmp(argv[i], "--fan-pack") == 0)
            options.fan_pack = true;
        else if (SDL_strcmp(argv[i], "--no-launch") == 0)
            options.no_launch = true;
    }
    return options;
}

QuickStart try_quick_start(int argc, char **argv)
{
    if (!build_is_current())
        return QuickStart::no_current_build;
    if (start_built_game(argc, argv))
        return QuickStart::started;
    // The window would offer only a setup that builds the same program again.
    log_game_start_failure();
    return QuickStart::failed;
}

bool open_window()
{
    if (!SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMEPAD)) {
        SDL_Log("SDL: %s", SDL_GetError());
        return false;
    }
    if (FT_Init_FreeType(&font_library) != 0 ||
        FT_New_Memory_Face(font_library, embedded_font, static_cast<FT_Long>(embedded_font_size), 0, &font_face) != 0) {
        SDL_Log("FreeType could not open the font");
        return false;
    }
    // Without a window or a renderer the loop would only spin on a blank
    // window: fail here, before the first frame.
    window = SDL_CreateWindow("RALLOX", 1000, 600, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIGH_PIXEL_DENSITY);
    if (window)
        renderer = SDL_CreateRenderer(window, nullptr);
    if (!renderer) {
        SDL_Log("SDL: %s", SDL_GetError());
        return false;
    }
    SDL_SetRenderVSync(renderer, 1);
    return true;
}

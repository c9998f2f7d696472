#include "game_start.h"

#include <SDL3/SDL.h>

#include "platform.h"
#include "roots.h"

void start_built_game(int argc, char **argv)
{
    PathBuffer program;
    SDL_snprintf(program, sizeof program, "%s/%s", user_dir, "bin/rallox.exe");

    const char *args[1 + 61 + 1];
    int count = 0;
    args[count++] = program;
    for (int i = 1; i < argc && count < 1 + 61; ++i) {
        if (SDL_strcmp(argv[i], "--setup") != 0)
            args[count++] = argv[i];
    }
    args[count] = nullptr;

    SDL_PropertiesID props = SDL_CreateProperties();
    SDL_SetPointerProperty(props, SDL_PROP_PROCESS_CREATE_ARGS_POINTER, args);
    SDL_SetBooleanProperty(props, SDL_PROP_PROCESS_CREATE_BACKGROUND_BOOLEAN, true);
    // The game runs on after the launcher has ended.
    set_children_outlive_launcher(true);
    SDL_Process *process = SDL_CreateProcessWithProperties(props);
    set_children_outlive_launcher(false);
    SDL_DestroyProperties(props);
    if (process)
        SDL_DestroyProcess(process);
}

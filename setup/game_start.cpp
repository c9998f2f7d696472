#include "game_start.h"

#include <SDL3/SDL.h>

#include "layout.h"
#include "paths.h"
#include "platform.h"
#include "process_start.h"
#include "roots.h"

bool start_built_game(int argc, char **argv)
{
    // A cut path could name another program.
    PathBuffer program;
    if (!join_path(program, user_dir, user_files::game_program)) {
        char detail[1100];
        describe_cut_path(detail, sizeof detail, program);
        return SDL_SetError("%s", detail);
    }

    const char *args[1 + 61 + 1];
    int count = 0;
    args[count++] = program;
    for (int i = 1; i < argc && count < 1 + 61; ++i) {
        if (SDL_strcmp(argv[i], "--setup") != 0)
            args[count++] = argv[i];
    }
    args[count] = nullptr;

    // Not a child of any job: nothing waits for it, and it runs on after the
    // launcher ends (outside the launcher's kill-on-close job on Windows, no
    // descendant of the launcher on Linux).
    set_children_outlive_launcher(true);
    SDL_Process *process = start_process(args, {.background = true});
    set_children_outlive_launcher(false);
    if (!process)
        return false;
    SDL_DestroyProcess(process);
    return true;
}

void log_game_start_failure() { SDL_Log("%s: %s", game_start_failed, SDL_GetError()); }

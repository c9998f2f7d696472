#pragma once
// Starting a child process: the one place where SDL's process properties are
// set up. Always an argument vector, never a shell.
#include <SDL3/SDL_process.h>

struct ProcessOptions {
    bool capture_output = false;              ///< stdout goes to a pipe the caller reads
    bool merge_errors = false;                ///< stderr goes into that pipe too (with capture_output)
    bool background = false;                  ///< detached from the launcher's console (the game)
    SDL_Environment *environment = nullptr;   ///< null: SDL's process-wide environment
    const char *working_directory = nullptr;  ///< the folder it starts in; null: the launcher's current folder
};

/// Starts args[0] with args (null-terminated, program first). Null when it
/// could not be started (also when its working folder can't be entered),
/// with SDL_GetError set. Any thread.
SDL_Process *start_process(const char *const *args, const ProcessOptions &options);

#pragma once
// The whole one-time setup as one job: source stage, translation, digest
// check, compilation, link, helper files, stamp, and the fan pack when asked.
// Reads its inputs (source_path, fan_pack_after_build) from roots.h.
#include "roots.h"
#include <SDL3/SDL_stdinc.h>

/// SDL thread body (data ignored). Holds the user folder's job lock while it
/// runs (job_lock.h); ends with ok then done; always returns 0. A user folder
/// too deep for the system to start the built game from fails it before
/// anything is touched ("Could not start the game", "path too long: ...").
int SDLCALL run_setup_job(void *data);
/// Source stage: 1 when <user_dir>/game holds a checked copy, else 0 with the status set.
int prepare_game_copy();

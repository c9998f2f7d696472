#pragma once
// The whole one-time setup as one job: source stage, translation, digest
// check, compilation, link, helper files, stamp, and the fan pack when asked.
#include <SDL3/SDL_stdinc.h>
#include "roots.h"

extern PathBuffer source_path;     ///< the copy to set up from; empty: the checked copy in <user_dir>/game
extern int fan_pack_after_build;   ///< non-zero: run the fan-pack job after a successful build

/// SDL thread body (data ignored). Ends with ok then done; always returns 0.
int SDLCALL run_setup_job(void *data);
/// Source stage: 1 when <user_dir>/game holds a checked copy, else 0 with the status set.
int prepare_game_copy();

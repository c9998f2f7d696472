#include "headless.h"

#include <SDL3/SDL.h>

#include "setup/game_start.h"
#include "setup/job_children.h"
#include "setup/setup_job.h"
#include "setup/status.h"

int run_headless(const char *source, bool fan_pack, bool no_launch, char **argv)
{
    headless = 1;
    SDL_strlcpy(source_path, source, sizeof source_path);
    fan_pack_after_build = fan_pack ? 1 : 0;

    run_setup_job(nullptr);
    // Nothing the job started runs on after it, nor what that left running.
    end_job_children();

    if (status.ok.load(std::memory_order_acquire) == 0) {
        SDL_Log("setup failed: %s: %s", status.title, status.detail);
        return 1;
    }
    if (no_launch || start_built_game(1, argv))
        return 0;
    // The build stays: the next start tries it again.
    log_game_start_failure();
    return 1;
}

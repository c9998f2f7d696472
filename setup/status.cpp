/*
 * Holds the single job status and the calls that update it. Text and progress are changed under
 * status_lock, while ok and done are atomics stored in the order that readers rely on.
 */
#include "status.h"

#include <SDL3/SDL.h>

// done starts at 1, so no job counts as running before the first one starts.
SetupStatus status = {{}, {}, -1.0, 1, 1};
SDL_Mutex *status_lock = nullptr;
unsigned char headless = 0;
void (*finish_job_between_stores)() = nullptr;

void set_status(const char *title, const char *detail)
{
    SDL_LockMutex(status_lock);
    if (title)
        SDL_strlcpy(status.title, title, sizeof status.title);
    if (detail)
        SDL_strlcpy(status.detail, detail, sizeof status.detail);
    SDL_UnlockMutex(status_lock);

    // The echo shows the texts as passed, so a long failure detail is logged whole.
    if (headless == 1) {
        const char *separator = (title && detail && detail[0]) ? ": " : "";
        SDL_Log("%s%s%s", title ? title : "", separator, detail ? detail : "");
    }
}

void set_progress(double value)
{
    SDL_LockMutex(status_lock);
    status.progress = value;
    SDL_UnlockMutex(status_lock);
}

void finish_job(int ok)
{
    // ok must land before done: a reader that sees done as 1 with acquire order then also sees
    // this ok.
    status.ok.store(ok, std::memory_order_release);
    if (finish_job_between_stores)
        finish_job_between_stores();
    status.done.store(1, std::memory_order_release);
}

void reset_status()
{
    status.title[0] = '\0';
    status.detail[0] = '\0';
    status.progress = -1;
    status.ok.store(1);
    status.done.store(1);
}

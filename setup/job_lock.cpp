#include "job_lock.h"

#include <SDL3/SDL.h>

#include "layout.h"
#include "paths.h"
#include "platform.h"
#include "roots.h"
#include "status.h"

namespace {

constexpr char lock_failed[] = "Could not lock the user folder";

}  // namespace

int run_holding_job_lock(int (*job)())
{
    // Without the lock a second launcher could share the job's files and the
    // fixed temporary names of the copy check: no lock, no job.
    PathBuffer path;
    if (!join_path(path, user_dir, user_files::job_lock))
        return fail_path_too_long(lock_failed, path);
    LockHandle lock = no_lock;
    char reason[512];
    switch (lock_file(path, &lock, reason, sizeof reason)) {
    case LockResult::taken:
        break;
    case LockResult::held_elsewhere:
        set_status("Another RALLOX launcher is working", "wait until it has finished");
        return 0;
    case LockResult::failed: {
        char detail[640];
        SDL_snprintf(detail, sizeof detail, "%s: %s", user_files::job_lock, reason);
        set_status(lock_failed, detail);
        return 0;
    }
    }
    const int ok = job();
    unlock_file(lock);
    return ok;
}

#include "job_lock.h"

#include "layout.h"
#include "paths.h"
#include "platform.h"
#include "roots.h"
#include "status.h"

int run_holding_job_lock(int (*job)())
{
    // A lock path that does not fit locks nothing; the stages then fail on
    // their own cut paths.
    PathBuffer path;
    LockHandle lock = no_lock;
    if (join_path(path, user_dir, user_files::job_lock)) {
        bool held_elsewhere = false;
        lock = lock_file(path, &held_elsewhere);
        if (lock == no_lock && held_elsewhere) {
            set_status("Another RALLOX launcher is working", "wait until it has finished");
            return 0;
        }
    }
    const int ok = job();
    unlock_file(lock);
    return ok;
}

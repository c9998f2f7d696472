#include "job_lock.h"

#include "layout.h"
#include "paths.h"
#include "platform.h"
#include "roots.h"
#include "status.h"

namespace {

LockHandle held_lock = no_lock;

} // namespace

int take_job_lock()
{
    // A lock path that does not fit locks nothing; the stages then fail on
    // their own cut paths.
    PathBuffer path;
    if (!join_path(path, user_dir, user_files::job_lock))
        return 1;
    bool held_elsewhere = false;
    held_lock = lock_file(path, &held_elsewhere);
    if (held_lock == no_lock && held_elsewhere) {
        set_status("Another RALLOX launcher is working", "wait until it has finished");
        return 0;
    }
    return 1;
}

void release_job_lock()
{
    unlock_file(held_lock);
    held_lock = no_lock;
}

#include "job_children.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform.h"

namespace {

std::mutex children_lock;
// Never destroyed: exit may run the end while the worker still forgets its
// children, and destroying it then would pull the record from under it.
std::vector<SDL_Process *> &children = *new std::vector<SDL_Process *>;  // guarded by children_lock
bool shutting_down;                                                      // guarded by children_lock

}  // namespace

SDL_Process *start_job_child(const char *const *args, const ProcessOptions &options)
{
    // The start happens under the lock, so the end cannot slip in between
    // the start and the record and miss a child.
    std::lock_guard hold(children_lock);
    if (shutting_down) {
        SDL_SetError("the launcher is shutting down");
        return nullptr;
    }
    SDL_Process *child = start_process(args, options);
    if (child)
        children.push_back(child);
    return child;
}

bool wait_job_child(SDL_Process *child, bool block, int *exit_code)
{
    // A blocking wait would hold the lock against the end's kill, so it asks
    // again and again with the lock let go in between.
    for (;;) {
        {
            std::lock_guard hold(children_lock);
            if (SDL_WaitProcess(child, false, exit_code))
                return true;
        }
        if (!block)
            return false;
        SDL_Delay(1);
    }
}

void kill_job_child(SDL_Process *child)
{
    std::lock_guard hold(children_lock);
    SDL_KillProcess(child, true);
}

void destroy_job_child(SDL_Process *child)
{
    std::lock_guard hold(children_lock);
    children.erase(std::remove(children.begin(), children.end(), child), children.end());
    SDL_DestroyProcess(child);
}

void end_job_children()
{
    std::lock_guard hold(children_lock);
    shutting_down = true;
    for (SDL_Process *child : children) {
        // A child already reaped is not killed again; one that cannot be
        // killed is not waited for, or the end would wait for ever.
        if (SDL_KillProcess(child, true))
            SDL_WaitProcess(child, true, nullptr);
    }
    // Still under the lock: no start slips in while the rest is found.
    end_contained_children();
}

void reopen_job_children()
{
    std::lock_guard hold(children_lock);
    shutting_down = false;
}

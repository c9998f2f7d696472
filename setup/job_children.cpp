#include "job_children.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform.h"

namespace {

// How often the waits and reads of a job's children look for what was
// handed to the launcher; a poll that comes sooner does not look again.
constexpr Uint64 reap_interval_ms = 10;

struct RecordedChild {
    SDL_Process *process;
    int64_t pid;
};

std::mutex children_lock;
// Never destroyed: exit may run the end while the worker still forgets its
// children, and destroying it then would pull the record from under it.
std::vector<RecordedChild> &children = *new std::vector<RecordedChild>;  // guarded by children_lock
bool shutting_down;                                                      // guarded by children_lock
Uint64 last_reap_ms;                                                     // guarded by children_lock

// Under children_lock: no child is started, recorded or forgotten
// meanwhile, so every child that SDL waits for is among the owned.
void reap_handed_when_due()
{
    const Uint64 now = SDL_GetTicks();
    if (shutting_down || now - last_reap_ms < reap_interval_ms)
        return;
    last_reap_ms = now;
    std::vector<int64_t> owned;
    for (const RecordedChild &child : children)
        owned.push_back(child.pid);
    reap_handed_children(owned.data(), owned.size());
}

}  // namespace

SDL_Process *start_job_child(const char *const *args, const ProcessOptions &options)
{
    // The start happens under the lock, so the end cannot slip in between
    // the start and the record and miss a child, and no reap takes it first.
    std::lock_guard hold(children_lock);
    if (shutting_down) {
        SDL_SetError("the launcher is shutting down");
        return nullptr;
    }
    SDL_Process *child = start_process(args, options);
    if (child) {
        const int64_t pid = SDL_GetNumberProperty(SDL_GetProcessProperties(child), SDL_PROP_PROCESS_PID_NUMBER, 0);
        children.push_back({child, pid});
    }
    return child;
}

bool wait_job_child(SDL_Process *child, bool block, int *exit_code)
{
    // A blocking wait would hold the lock against the end's kill, so it asks
    // again and again with the lock let go in between.
    for (;;) {
        {
            std::lock_guard hold(children_lock);
            reap_handed_when_due();
            if (SDL_WaitProcess(child, false, exit_code))
                return true;
        }
        if (!block)
            return false;
        SDL_Delay(1);
    }
}

char *read_job_child_output(SDL_Process *child, size_t *length)
{
    // SDL_LoadFile_IO's loop over the non-blocking pipe, with the reap
    // between its reads: a translation may run for minutes.
    SDL_IOStream *output = SDL_GetProcessOutput(child);
    size_t capacity = 4096, used = 0;
    char *data = static_cast<char *>(SDL_malloc(capacity));
    while (data) {
        if (capacity - used < 2) {
            char *larger = static_cast<char *>(SDL_realloc(data, capacity * 2));
            if (!larger) {
                SDL_free(data);
                data = nullptr;
                break;
            }
            data = larger;
            capacity *= 2;
        }
        const size_t got = SDL_ReadIO(output, data + used, capacity - used - 1);
        used += got;
        if (got > 0)
            continue;
        if (SDL_GetIOStatus(output) != SDL_IO_STATUS_NOT_READY)
            break;
        {
            std::lock_guard hold(children_lock);
            reap_handed_when_due();
        }
        SDL_Delay(1);
    }
    if (data)
        data[used] = '\0';
    *length = data ? used : 0;
    return data;
}

void kill_job_child(SDL_Process *child)
{
    std::lock_guard hold(children_lock);
    SDL_KillProcess(child, true);
}

void destroy_job_child(SDL_Process *child)
{
    std::lock_guard hold(children_lock);
    children.erase(std::remove_if(children.begin(), children.end(),
                                  [child](const RecordedChild &recorded) { return recorded.process == child; }),
                   children.end());
    SDL_DestroyProcess(child);
}

void end_job_children()
{
    std::lock_guard hold(children_lock);
    shutting_down = true;
    for (const RecordedChild &child : children) {
        // A child already reaped is not killed again; one that cannot be
        // killed is not waited for, or the end would wait for ever.
        if (SDL_KillProcess(child.process, true))
            SDL_WaitProcess(child.process, true, nullptr);
    }
    // Still under the lock: no start slips in while the rest is found.
    end_contained_children();
}

void reopen_job_children()
{
    std::lock_guard hold(children_lock);
    shutting_down = false;
}

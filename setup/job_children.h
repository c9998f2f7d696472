#pragma once
// The child processes that jobs start (the runner's programs, the compilers,
// curl), recorded while they live, so that the launcher's end can end them,
// and what they started, before the process goes: they would run on and keep
// writing into the user folder. The started game is never recorded.
//
// While a job runs, its waits and reads also wait for what its programs'
// children left to the launcher when their parent ended (platform.h:
// reap_handed_children), at most every 10 ms: else each would stay a zombie
// for the job's whole length, and enough of them stop every new start.
// Only the job's thread waits and reads, and no dialog or game start runs
// beside a job, so no other code waits for a child meanwhile.
//
// One lock guards the record and every wait, kill and destroy of a recorded
// child: SDL's process handle is not safe across threads, and a child that
// one thread has reaped must not be killed by another (its pid may already
// belong to another process). Output is read without the lock. Any thread.
#include <SDL3/SDL_process.h>

#include "process_start.h"

/// Starts a child like start_process and records it, in one hold of the
/// lock. Null when it could not be started, and also once end_job_children
/// has begun (SDL_GetError says so): to the caller, a start that failed.
SDL_Process *start_job_child(const char *const *args, const ProcessOptions &options);

/// True once child has ended; its exit code then goes to exit_code (may be
/// null). block false asks once; block true asks until it has ended.
bool wait_job_child(SDL_Process *child, bool block, int *exit_code);

/// Reads child's captured output to its end, as SDL_LoadFile_IO does: the
/// bytes and a NUL after them (SDL_free them), their count in length. Null
/// when memory ran out.
char *read_job_child_output(SDL_Process *child, size_t *length);

/// Kills child for certain unless it has already been reaped.
void kill_job_child(SDL_Process *child);

/// Forgets child and destroys its handle, in one hold of the lock, so the
/// end never kills a destroyed handle.
void destroy_job_child(SDL_Process *child);

/// From now on every start is refused, and nothing is reaped. Kills every
/// recorded child for certain (a forced kill, which no program can put off)
/// and waits until each has ended, then ends what those started
/// (end_contained_children). The handles stay recorded for their owners to
/// destroy. Runs at the end, also from exit while a worker still runs; a
/// second call does no harm.
void end_job_children();

// Test seams: the product never calls or sets these.
/// After end_job_children, lets a test start children again.
void reopen_job_children();

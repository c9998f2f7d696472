#pragma once
// Parallel compilation of build/gen into build/obj with the bundle's
// zig/zig.exe ("cc"), up to job_count compilers at once, polled every 50 ms.
// Each poll reads what a compiler has written so far without blocking, so no
// compiler stalls on a full pipe; only the beginning of a failed unit's output
// is kept, for error_detail. Compilers still running after a failure are
// waited for (still drained), never killed. Nothing goes to setup.log.
// Job thread only; the tables below are read by the link afterwards.
#include <atomic>

#include "roots.h"

extern char compile_unit_names[62][32];  ///< code_000.c.., then table.c, stubs.c
extern int unit_count;                   ///< 2..62
extern PathBuffer object_paths[62];      ///< build/obj/<unit>.o, entry i set when unit i starts
extern int job_count;                    ///< 1..16

/// 1 when every unit compiled; 0 with "Compiling failed" set. A path that
/// does not fit fails like a compiler, with error_detail "path too long: ...".
int compile_units();
/// The job count rule: jobs_env (RALLOX_JOBS, null when unset) read with
/// SDL_atoi, else cores - 1 when cores >= 3, else 1; clamped to 1..16.
int choose_job_count(const char *jobs_env, int cores);

// Test seams: the product never calls or sets these.
extern std::atomic<int> compile_cycles;  ///< loop cycles run so far, for tests of the pace

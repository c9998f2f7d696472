#pragma once
// Runs one external program to its end with stdout+stderr captured, appends
// a record of the run to <user_dir>/setup.log and keeps the output's tail in
// error_detail. Called on the job's thread only.
#include <SDL3/SDL_process.h>

using ErrorDetail = char[2048];
/// The tail of the last run's output; after a failure with no output, or an
/// end by a signal, it ends with how the program ended (platform.h's
/// describe_program_end). Or "cannot start %s: %s".
extern ErrorDetail error_detail;

/// args: null-terminated, program first. Returns the exit code, or -1 when
/// the program could not be started or no exit code was obtained.
/// working_directory: the folder it runs in, or null for the launcher's
/// current folder; a record names it on a line "# working folder: <folder>"
/// before its "$" line.
int run_logged_process(const char *const *args, const char *working_directory = nullptr);

/// Starts a child of a job with its stdout captured and stderr merged into it:
/// the start the runner, the compilers and curl share. The child is recorded
/// (job_children.h): wait for it with wait_job_child, destroy it with
/// destroy_job_child. working_directory as for run_logged_process. Null on
/// failure, with SDL_GetError set.
SDL_Process *start_captured_process(const char *const *args, const char *working_directory = nullptr);

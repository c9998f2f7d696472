#include "process_runner.h"

#include <SDL3/SDL.h>

#include <string>

#include "job_children.h"
#include "layout.h"
#include "paths.h"
#include "platform.h"
#include "roots.h"

ErrorDetail error_detail;

SDL_Process *start_captured_process(const char *const *args, const char *working_directory)
{
    return start_job_child(args,
                           {.capture_output = true, .merge_errors = true, .working_directory = working_directory});
}

namespace {

// error_detail gets the output's tail. A program that failed without a word,
// or was ended by a signal (killed, out of memory), would leave an empty or
// misleading detail: how it ended follows the output then.
void keep_output_tail(const char *output, size_t length, int exit_code)
{
    std::string detail(output, length);
    char end[128] = "";
    if (exit_code != 0 && (describe_program_end(exit_code, end, sizeof end) || length == 0))
        detail += (detail.empty() || detail.back() == '\n' ? "" : "\n") + std::string(end);
    const size_t keep = sizeof error_detail - 1;
    SDL_strlcpy(error_detail, detail.c_str() + (detail.size() > keep ? detail.size() - keep : 0), sizeof error_detail);
}

}  // namespace

int run_logged_process(const char *const *args, const char *working_directory)
{
    SDL_Process *process = start_captured_process(args, working_directory);
    if (!process) {
        SDL_snprintf(error_detail, sizeof error_detail, "cannot start %s: %s", args[0], SDL_GetError());
        return -1;
    }

    // What SDL_ReadProcess does, with the read and the wait through the record
    // of children: the whole output first, then the exit code.
    size_t length = 0;
    int exit_code = -1;
    char *output = read_job_child_output(process, &length);
    wait_job_child(process, true, &exit_code);

    // Opened only now, after the program ended, so records never interleave.
    // A log path that does not fit is not written, like a log that cannot be opened.
    PathBuffer log_path;
    SDL_IOStream *log = nullptr;
    if (join_path(log_path, user_dir, user_files::setup_log))
        log = SDL_IOFromFile(log_path, "ab");
    if (log) {
        // Relative paths in the arguments mean nothing without it.
        if (working_directory)
            SDL_IOprintf(log, "# working folder: %s\n", working_directory);
        SDL_IOprintf(log, "$");
        for (const char *const *arg = args; *arg; ++arg)
            SDL_IOprintf(log, " %s", *arg);
        SDL_IOprintf(log, "\n%s\n[exit %d]\n", output ? output : "", exit_code);
        SDL_CloseIO(log);
    }

    keep_output_tail(output ? output : "", length, exit_code);
    SDL_free(output);
    destroy_job_child(process);
    return exit_code;
}

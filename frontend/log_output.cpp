/*
 * Sends SDL's log lines straight to standard error when it is a file or a pipe, each with the
 * prefix its priority gets here.
 */
#include "log_output.h"

#include <SDL3/SDL.h>

#include "setup/platform.h"

namespace {

// SDL's own prefixes, which its default output writes.
const char *priority_prefix(SDL_LogPriority priority)
{
    switch (priority) {
    case SDL_LOG_PRIORITY_WARN:
        return "WARNING: ";
    case SDL_LOG_PRIORITY_ERROR:
    case SDL_LOG_PRIORITY_CRITICAL:
        return "ERROR: ";
    // Every other priority, INFO included, gets no prefix.
    default:
        return "";
    }
}

void SDLCALL write_log_line(void *, int, SDL_LogPriority priority, const char *message)
{
    write_standard_error_line(priority_prefix(priority), message);
}

}  // namespace

void log_to_redirected_standard_error()
{
    if (standard_error_is_file_or_pipe())
        SDL_SetLogOutputFunction(write_log_line, nullptr);
}

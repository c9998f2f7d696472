#include "paths.h"

#include <SDL3/SDL.h>

#include "platform.h"
#include "status.h"

namespace {

bool fits(int length, size_t capacity) { return length >= 0 && static_cast<size_t>(length) < capacity; }

}  // namespace

bool join_path(char *out, size_t capacity, const char *folder, const char *name)
{
    const char separator = separator_below(folder);
    // The system takes a \\?\ path as it stands: a root written with its
    // trailing '\' gets no second one. Elsewhere a doubled '/' is harmless.
    const size_t length = SDL_strlen(folder);
    const bool has_separator = separator == '\\' && length > 0 && folder[length - 1] == '\\';
    const char between[2] = {has_separator ? '\0' : separator, '\0'};
    const bool whole = fits(SDL_snprintf(out, capacity, "%s%s%s", folder, between, name), capacity);
    // Names such as "bin/rallox.exe" hold '/' of their own.
    for (char *c = out; separator != '/' && *c; ++c) {
        if (*c == '/')
            *c = separator;
    }
    return whole;
}

bool join_listed_path(char *out, size_t capacity, const char *listed_folder, const char *name)
{
    return fits(SDL_snprintf(out, capacity, "%s%s", listed_folder, name), capacity);
}

void describe_cut_path(char *detail, size_t capacity, const char *cut_path)
{
    SDL_snprintf(detail, capacity, "path too long: %s", cut_path);
}

int fail_path_too_long(const char *title, const char *cut_path)
{
    char detail[1100];
    describe_cut_path(detail, sizeof detail, cut_path);
    set_status(title, detail);
    return 0;
}

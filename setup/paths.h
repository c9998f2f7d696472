#pragma once
// Joining a folder and a name into a fixed-size path buffer. A path that does
// not fit is a failure, never a shorter name: the beginning of a path can
// name another file, so every join reports whether it fit whole.
#include <cstddef>

/// Writes "<folder>/<name>" into out (capacity bytes); below a folder written
/// \\?\... every separator is '\' instead (separator_below), and a trailing
/// '\' of such a folder is the separator. True when the whole path fit;
/// false when it did not, out then holding the beginning that fits.
bool join_path(char *out, size_t capacity, const char *folder, const char *name);
template <size_t N>
bool join_path(char (&out)[N], const char *folder, const char *name)
{
    return join_path(out, N, folder, name);
}

/// The same for the folder path that a directory listing hands its callback,
/// which already ends with a separator: "<listed_folder><name>".
bool join_listed_path(char *out, size_t capacity, const char *listed_folder, const char *name);

/// Joins a stage's paths and keeps the first one that did not fit, so that
/// the stage tests once and names that path in its failure.
struct PathJoins {
    const char *cut = nullptr;  ///< the first cut path (its beginning), or null
    template <size_t N>
    void join(char (&out)[N], const char *folder, const char *name)
    {
        if (!join_path(out, folder, name) && !cut)
            cut = out;
    }
};

/// The failure detail of a cut path, "path too long: " and the beginning that
/// fit, into detail (capacity bytes; 1100 hold the longest).
void describe_cut_path(char *detail, size_t capacity, const char *cut_path);
/// set_status with title and that detail. Returns 0, a failed stage's result.
int fail_path_too_long(const char *title, const char *cut_path);

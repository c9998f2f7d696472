#pragma once
// Last stages of a build: link bin/rallox.exe with the bundle's runtime,
// copy the bundle's bin files beside it, and stamp bin/VERSION. Job thread only.
#include <SDL3/SDL_filesystem.h>

struct HelperCopy {
    const char *src_dir;  ///< <bundle_dir>/bin
    const char *dst_dir;  ///< <user_dir>/bin
    int ok;               ///< 0 once a copy failed
};

/// 1 when the linker exited with 0, else 0 with "Linking failed" set (detail
/// "path too long: ..." when a path does not fit; the linker is not run then).
/// bin/VERSION is renamed to bin/VERSION.earlier while the linker runs, so a
/// link cut short leaves no stamp; a failed link renames it back unchanged.
int link_game();
/// 1 when no copy failed (also without a bundle bin folder), else 0 with the
/// status set; a path that does not fit is a failed copy ("path too long: ...").
int copy_helper_files();
SDL_EnumerationResult SDLCALL copy_helper_file_callback(void *userdata, const char *dirname, const char *fname);
/// Writes version_line, with no line end, to path. Returns SDL_SaveFile's result.
bool write_version_stamp(const char *path);

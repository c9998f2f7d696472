#include "link.h"

#include <SDL3/SDL.h>

#include "compile.h"
#include "process_runner.h"
#include "roots.h"
#include "status.h"

int link_game()
{
    set_status("Building the game", "linking it with the runtime");

    PathBuffer linker, executable, runtime, sdl, lib_dir, ngx, freetype;
    SDL_snprintf(linker, sizeof linker, "%s/%s", bundle_dir, "zig/zig.exe");
    SDL_snprintf(executable, sizeof executable, "%s/%s", user_dir, "bin/rallox.exe");
    SDL_snprintf(runtime, sizeof runtime, "%s/%s", bundle_dir, "lib/libruntime.a");
    SDL_snprintf(sdl, sizeof sdl, "%s/%s", bundle_dir, "lib/libSDL3.a");
    SDL_snprintf(lib_dir, sizeof lib_dir, "%s/%s", bundle_dir, "lib");
    SDL_snprintf(ngx, sizeof ngx, "%s/%s", bundle_dir, "lib/nvsdk_ngx_d.lib");
    SDL_snprintf(freetype, sizeof freetype, "%s/%s", bundle_dir, "lib/libfreetype.a");

    const char *args[128];
    int count = 0;
    for (const char *arg : {(const char *)linker, "c++", "-target", "x86_64-windows-gnu", "-o", (const char *)executable})
        args[count++] = arg;
    for (int i = 0; i < unit_count; ++i)
        args[count++] = object_paths[i];
    for (const char *arg : {"-Wl,--whole-archive", (const char *)runtime, "-Wl,--no-whole-archive", (const char *)sdl,
                            "-L", (const char *)lib_dir})
        args[count++] = arg;
    // Optional libraries: whatever the bundle holds under these names counts.
    if (SDL_GetPathInfo(ngx, nullptr))
        args[count++] = ngx;
    if (SDL_GetPathInfo(freetype, nullptr))
        args[count++] = "-lfreetype";
    for (const char *arg : {"-lvulkan-1", "-lz", "-liconv", "-luser32", "-lgdi32", "-lwinmm", "-limm32", "-lole32",
                            "-loleaut32", "-lversion", "-luuid", "-ladvapi32", "-lsetupapi", "-lshell32", "-ldinput8",
                            "-lpthread", "-static", "-Wl,--stack,8388608", "-mwindows"})
        args[count++] = arg;
    args[count] = nullptr;

    if (run_logged_process(args) != 0) {
        set_status("Linking failed", error_detail);
        return 0;
    }
    return 1;
}

SDL_EnumerationResult SDLCALL copy_helper_file_callback(void *userdata, const char *, const char *fname)
{
    HelperCopy *copy = static_cast<HelperCopy *>(userdata);
    PathBuffer source, target;
    SDL_snprintf(source, sizeof source, "%s/%s", copy->src_dir, fname);
    SDL_snprintf(target, sizeof target, "%s/%s", copy->dst_dir, fname);

    SDL_PathInfo info;
    if (!SDL_GetPathInfo(source, &info) || info.type != SDL_PATHTYPE_FILE)
        return SDL_ENUM_CONTINUE;
    if (!SDL_CopyFile(source, target)) {
        copy->ok = 0;
        return SDL_ENUM_FAILURE;
    }
    return SDL_ENUM_CONTINUE;
}

int copy_helper_files()
{
    PathBuffer src_dir, dst_dir;
    SDL_snprintf(src_dir, sizeof src_dir, "%s/%s", bundle_dir, "bin");
    SDL_snprintf(dst_dir, sizeof dst_dir, "%s/%s", user_dir, "bin");
    HelperCopy copy = {src_dir, dst_dir, 1};

    // A bundle without a bin folder lists nothing, which is no failure.
    SDL_EnumerateDirectory(src_dir, copy_helper_file_callback, &copy);
    if (!copy.ok) {
        // The stopped walk sets no error of its own: this is the failed copy's.
        set_status("Could not copy the game's helper files", SDL_GetError());
        return 0;
    }
    return 1;
}

bool write_version_stamp(const char *path)
{
    return SDL_SaveFile(path, version_line, SDL_strlen(version_line));
}

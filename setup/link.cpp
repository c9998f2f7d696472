#include "link.h"

#include <SDL3/SDL.h>

#include "compile.h"
#include "layout.h"
#include "paths.h"
#include "platform.h"
#include "process_runner.h"
#include "roots.h"
#include "stamps.h"
#include "status.h"

namespace {

constexpr char link_failed[] = "Linking failed";
constexpr char helper_copy_failed[] = "Could not copy the game's helper files";

struct HelperCopy {
    const char *src_dir;  // <bundle_dir>/bin
    const char *dst_dir;  // <user_dir>/bin
    int ok;               // 0 once a copy failed
};

SDL_EnumerationResult SDLCALL copy_helper_file_callback(void *userdata, const char *, const char *fname)
{
    HelperCopy *copy = static_cast<HelperCopy *>(userdata);
    PathJoins joins;
    PathBuffer source, target;
    joins.join(source, copy->src_dir, fname);
    joins.join(target, copy->dst_dir, fname);
    if (joins.cut) {
        // Reported like a failed copy, through the error text the walk leaves.
        char detail[1100];
        describe_cut_path(detail, sizeof detail, joins.cut);
        SDL_SetError("%s", detail);
        copy->ok = 0;
        return SDL_ENUM_FAILURE;
    }

    SDL_PathInfo info;
    if (!SDL_GetPathInfo(source, &info) || info.type != SDL_PATHTYPE_FILE)
        return SDL_ENUM_CONTINUE;
    // An earlier copy kept its source's read-only or hidden attribute on
    // Windows, which would refuse this copy over it.
    make_replaceable(target);
    if (!SDL_CopyFile(source, target)) {
        copy->ok = 0;
        return SDL_ENUM_FAILURE;
    }
    return SDL_ENUM_CONTINUE;
}

}  // namespace

int link_game()
{
    set_status("Building the game", "linking it with the runtime");

    PathJoins joins;
    PathBuffer linker, runtime, sdl, lib_dir, ngx, freetype;
    EarlierBuild earlier;
    joins.join(linker, bundle_dir, bundle_files::toolchain);
    join_earlier_build(joins, earlier);
    joins.join(runtime, bundle_dir, bundle_files::runtime_lib);
    joins.join(sdl, bundle_dir, bundle_files::sdl_lib);
    joins.join(lib_dir, bundle_dir, bundle_files::lib);
    joins.join(ngx, bundle_dir, bundle_files::ngx_lib);
    joins.join(freetype, bundle_dir, bundle_files::freetype_lib);
    if (joins.cut)
        return fail_path_too_long(link_failed, joins.cut);

    const char *args[128];
    int count = 0;
    for (const char *arg :
         {(const char *)linker, "c++", "-target", "x86_64-windows-gnu", "-o", (const char *)earlier.program})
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

    // A linker killed half-way (out of memory, the launcher's own end) leaves
    // a cut program: only the earlier build, set aside whole, may come back.
    set_earlier_build_aside(earlier);
    const int exit_code = run_logged_process(args);
    end_earlier_build_aside(earlier, exit_code == 0);

    if (exit_code != 0) {
        set_status(link_failed, error_detail);
        return 0;
    }
    return 1;
}

int copy_helper_files()
{
    PathJoins joins;
    PathBuffer src_dir, dst_dir;
    joins.join(src_dir, bundle_dir, bundle_files::bin);
    joins.join(dst_dir, user_dir, user_files::bin);
    if (joins.cut)
        return fail_path_too_long(helper_copy_failed, joins.cut);
    HelperCopy copy = {src_dir, dst_dir, 1};

    // A bundle without a bin folder lists nothing, which is no failure.
    SDL_EnumerateDirectory(src_dir, copy_helper_file_callback, &copy);
    if (!copy.ok) {
        // The stopped walk sets no error of its own: this is the failed copy's.
        set_status(helper_copy_failed, SDL_GetError());
        return 0;
    }
    return 1;
}

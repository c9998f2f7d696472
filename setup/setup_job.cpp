#include "setup_job.h"

#include <SDL3/SDL.h>

#include "compile.h"
#include "copy_check.h"
#include "fan_pack.h"
#include "folders.h"
#include "game_start.h"
#include "installer.h"
#include "job_lock.h"
#include "layout.h"
#include "link.h"
#include "paths.h"
#include "platform.h"
#include "stamps.h"
#include "status.h"
#include "translate.h"

int prepare_game_copy()
{
    if (source_path[0] == '\0') {
        PathJoins joins;
        PathBuffer game_dir, stamp_path;
        joins.join(game_dir, user_dir, user_files::game);
        joins.join(stamp_path, game_dir, check_stamp);
        if (joins.cut)
            return fail_path_too_long("Could not copy the game's files", joins.cut);
        // A stamped copy was checked by an earlier job: go straight on.
        if (check_stamp_present(stamp_path))
            return 1;
        return check_game_copy(game_dir);
    }

    SDL_PathInfo info;
    if (!SDL_GetPathInfo(source_path, &info)) {
        set_status("Can't find that", source_path);
        return 0;
    }
    if (info.type == SDL_PATHTYPE_FILE)
        return unpack_installer();

    PathBuffer found;
    const char *root = find_game_dir(source_path, found) ? found : source_path;
    return check_game_copy(root);
}

namespace {

// Windows starts no program from a path of 260 characters or more: a build
// in a user folder that deep could never be started, so none begins.
int game_can_be_started_from_user_folder()
{
    PathBuffer program;
    if (!join_path(program, user_dir, user_files::game_program) || too_long_to_start(program))
        return fail_path_too_long(game_start_failed, program);
    return 1;
}

// The stages in order; the job's result.
int build_game()
{
    if (!game_can_be_started_from_user_folder() || !prepare_game_copy() || !translate_game() || !check_translation() ||
        !compile_units() || !link_game() || !copy_helper_files())
        return 0;
    write_build_stamp();

    set_progress(1.0);
    set_status("Built", "RALLOX is ready");
    return fan_pack_after_build ? run_fan_pack_job() : 1;
}

}  // namespace

int SDLCALL run_setup_job(void *)
{
    finish_job(run_holding_job_lock(build_game));
    return 0;
}

#include "installer.h"

#include <SDL3/SDL.h>

#include "copy_check.h"
#include "folders.h"
#include "layout.h"
#include "paths.h"
#include "process_runner.h"
#include "roots.h"
#include "status.h"

namespace {

constexpr char unpack_failed[] = "Could not unpack the installer";

}  // namespace

int unpack_installer()
{
    // A cut unpack folder could name another folder, which would be removed.
    PathJoins joins;
    PathBuffer unpacker, unpack_dir;
    joins.join(unpacker, bundle_dir, bundle_files::unpacker);
    joins.join(unpack_dir, user_dir, user_files::unpack);
    if (joins.cut)
        return fail_path_too_long(unpack_failed, joins.cut);

    set_status("Unpacking the GOG installer", "nothing in it is run, only read");
    set_progress(-1.0);

    // Whatever an earlier run left here must not be taken for this installer's content.
    remove_tree(unpack_dir);
    create_dirs(unpack_dir);

    const char *args[] = {unpacker, "-s", "-I", "app", "-d", unpack_dir, source_path, nullptr};
    int result = 0;
    if (run_logged_process(args) != 0) {
        set_status(unpack_failed, error_detail);
    } else {
        PathBuffer found;
        if (!find_game_dir(unpack_dir, found))
            set_status("This installer doesn't hold RALLOX", "no Game.exe in it");
        else
            result = check_game_copy(found);
    }

    remove_tree(unpack_dir);
    return result;
}

#include "translate.h"

#include <SDL3/SDL.h>

#include "folders.h"
#include "layout.h"
#include "paths.h"
#include "process_runner.h"
#include "roots.h"
#include "sha256.h"
#include "status.h"

namespace {

constexpr char translation_mismatch[] = "The translation doesn't match this download";
constexpr char translate_failed[] = "Translating failed";

}  // namespace

int translate_game()
{
    PathJoins joins;
    PathBuffer gen_dir, obj_dir, bin_dir, cache_dir, translator, description, game_exe;
    joins.join(gen_dir, user_dir, user_files::gen);
    joins.join(obj_dir, user_dir, user_files::obj);
    joins.join(bin_dir, user_dir, user_files::bin);
    joins.join(cache_dir, user_dir, user_files::zig_cache);
    joins.join(translator, bundle_dir, bundle_files::translator);
    joins.join(description, bundle_dir, bundle_files::build_description);
    joins.join(game_exe, user_dir, user_files::game_exe);
    if (joins.cut)
        return fail_path_too_long(translate_failed, joins.cut);

    // The compilation takes every numbered source it finds, so units an
    // earlier translation wrote must not outlive it. Links in the folder are
    // removed, never followed.
    remove_tree(gen_dir);
    create_dirs(gen_dir);
    create_dirs(obj_dir);
    create_dirs(bin_dir);

    // Set in SDL's process-wide environment, overwriting inherited values, so
    // every later child (compilers, linker, fan pack, the game) gets them.
    SDL_Environment *environment = SDL_GetEnvironment();
    SDL_SetEnvironmentVariable(environment, "ZIG_GLOBAL_CACHE_DIR", cache_dir, true);
    SDL_SetEnvironmentVariable(environment, "ZIG_LOCAL_CACHE_DIR", cache_dir, true);

    set_status("Translating the game", "Game.exe to C, on this computer (a few seconds)");
    set_progress(-1.0);

    const char *args[] = {translator, game_exe, description, gen_dir, nullptr};
    if (run_logged_process(args) != 0) {
        set_status(translate_failed, error_detail);
        return 0;
    }
    return 1;
}

int check_translation()
{
    PathJoins joins;
    PathBuffer gen_dir, expected_path, header_path;
    joins.join(gen_dir, user_dir, user_files::gen);
    joins.join(expected_path, bundle_dir, bundle_files::funcs_digest);
    joins.join(header_path, gen_dir, generated_header);
    if (joins.cut)
        return fail_path_too_long(translation_mismatch, joins.cut);

    // The digest file is optional: a bundle without it skips the check.
    char *expected = static_cast<char *>(SDL_LoadFile(expected_path, nullptr));
    if (!expected)
        return 1;

    DigestHex actual = "";
    const bool matches = sha256_file(header_path, actual) == 1 && SDL_strncmp(expected, actual, 64) == 0;
    SDL_free(expected);
    if (!matches) {
        set_status(translation_mismatch, "please report it (setup.log in the user folder)");
        return 0;
    }
    return 1;
}

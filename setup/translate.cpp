#include "translate.h"

#include <SDL3/SDL.h>

#include "folders.h"
#include "process_runner.h"
#include "roots.h"
#include "sha256.h"
#include "status.h"

int translate_game()
{
    PathBuffer gen_dir, obj_dir, bin_dir, cache_dir, translator, description, game_exe;
    SDL_snprintf(gen_dir, sizeof gen_dir, "%s/%s", user_dir, "build/gen");
    SDL_snprintf(obj_dir, sizeof obj_dir, "%s/%s", user_dir, "build/obj");
    SDL_snprintf(bin_dir, sizeof bin_dir, "%s/%s", user_dir, "bin");
    SDL_snprintf(cache_dir, sizeof cache_dir, "%s/%s", user_dir, "build/zig-cache");
    SDL_snprintf(translator, sizeof translator, "%s/%s", bundle_dir, "translate.exe");
    SDL_snprintf(description, sizeof description, "%s/%s", bundle_dir, "builds/gog_1_0.py");
    SDL_snprintf(game_exe, sizeof game_exe, "%s/%s", user_dir, "game/Game.exe");

    // Earlier builds' files stay: the compilation decides which sources count.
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
        set_status("Translating failed", error_detail);
        return 0;
    }
    return 1;
}

int check_translation()
{
    PathBuffer gen_dir, expected_path, header_path;
    SDL_snprintf(gen_dir, sizeof gen_dir, "%s/%s", user_dir, "build/gen");
    SDL_snprintf(expected_path, sizeof expected_path, "%s/%s", bundle_dir, "FUNCS_SHA256");
    SDL_snprintf(header_path, sizeof header_path, "%s/%s", gen_dir, "funcs.h");

    // The digest file is optional: a bundle without it skips the check.
    char *expected = static_cast<char *>(SDL_LoadFile(expected_path, nullptr));
    if (!expected)
        return 1;

    DigestHex actual = "";
    const bool matches = sha256_file(header_path, actual) == 1 && SDL_strncmp(expected, actual, 64) == 0;
    SDL_free(expected);
    if (!matches) {
        set_status("The translation doesn't match this download", "please report it (setup.log in the user folder)");
        return 0;
    }
    return 1;
}

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <string>

#include "build_stage_support.h"
#include "compile.h"
#include "link.h"
#include "process_runner.h"
#include "roots.h"
#include "sha256.h"
#include "status.h"
#include "translate.h"

namespace {

int run_build_stages()
{
    if (!translate_game() || !check_translation() || !compile_units() || !link_game() || !copy_helper_files())
        return 0;
    write_version_stamp((std::string(user_dir) + "/bin/VERSION").c_str());
    return 1;
}

} // namespace

// The bundle's digest is computed beforehand, as when a bundle is made.
TEST(BuildStages, TurnAGameCopyIntoAGameThatRuns)
{
    BuildFolders folders;
    write_file(folders.user + "/game/Game.exe", "MZ\x90 the game's bytes");
    SDL_strlcpy(version_line, "RALLOX 1.2.3", sizeof version_line);
    ScopedEnv jobs("RALLOX_JOBS", std::nullopt);
    {
        TempDir reference;
        ASSERT_EQ(run_program({folders.bundle + "/translate.exe", folders.user + "/game/Game.exe",
                               folders.bundle + "/builds/gog_1_0.py", reference.path})
                      .exit_code,
                  0);
        char digest[65] = "";
        ASSERT_EQ(sha256_file((reference / "funcs.h").c_str(), digest), 1);
        write_file(folders.bundle + "/FUNCS_SHA256", std::string(digest) + "\n");
    }

    ASSERT_EQ(run_build_stages(), 1) << status.title << ": " << error_detail;

    EXPECT_EQ(unit_count, 14);
    EXPECT_EQ(read_file(folders.user + "/bin/VERSION"), "RALLOX 1.2.3");
    EXPECT_EQ(read_file(folders.user + "/bin/README.txt"), read_file(std::string(STAND_IN_BUNDLE) + "/bin/README.txt"));
    const std::string game_log = folders.tmp / "game.log";
    const RunResult game = run_program({folders.user + "/bin/rallox.exe", "--windowed", "two words"},
                                       {{"RALLOX_STANDIN_GAME_LOG", game_log}});
    EXPECT_EQ(game.exit_code, 0) << game.output;
    EXPECT_EQ(read_file(game_log), "rallox\t--windowed\ttwo words\n");
}

// Values the launcher inherited must not reach the toolchain.
TEST(BuildStages, ToolchainCachesPointIntoTheUserFolder)
{
    BuildFolders folders;
    write_file(folders.user + "/game/Game.exe", "MZ");
    write_file(folders.bundle + "/builds/gog_1_0.py", "UNITS = 1\nFUNCS_PER_UNIT = 1\nSTATEMENTS_PER_FUNC = 1\n");
    const std::string inherited_global = folders.tmp / "inherited-global";
    const std::string inherited_local = folders.tmp / "inherited-local";
    ScopedEnv inherited({{"ZIG_GLOBAL_CACHE_DIR", inherited_global}, {"ZIG_LOCAL_CACHE_DIR", inherited_local}});

    ASSERT_EQ(run_build_stages(), 1) << status.title << ": " << error_detail;

    const std::string cache = folders.user + "/build/zig-cache";
    EXPECT_STREQ(SDL_getenv("ZIG_GLOBAL_CACHE_DIR"), cache.c_str());
    EXPECT_STREQ(SDL_getenv("ZIG_LOCAL_CACHE_DIR"), cache.c_str());
    // The stand-in toolchain creates the caches it is pointed at, as zig does.
    EXPECT_TRUE(exists(cache + "/global"));
    EXPECT_TRUE(exists(cache + "/local"));
    EXPECT_FALSE(exists(inherited_global));
    EXPECT_FALSE(exists(inherited_local));
}

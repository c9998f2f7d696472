#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "build_stage_support.h"
#include "compile.h"
#include "link.h"
#include "process_runner.h"
#include "roots.h"
#include "sha256.h"
#include "stamps.h"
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

}  // namespace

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

// A translation that writes fewer units than the one before: only its own
// units are compiled and linked. A link left in build/gen is removed, not
// followed.
TEST(BuildStages, ASecondTranslationWithFewerUnitsBuildsOnlyItsOwn)
{
    BuildFolders folders;
    write_file(folders.user + "/game/Game.exe", "MZ");
    write_file(folders.bundle + "/builds/gog_1_0.py", "UNITS = 6\nFUNCS_PER_UNIT = 1\nSTATEMENTS_PER_FUNC = 1\n");
    ASSERT_EQ(run_build_stages(), 1) << status.title << ": " << error_detail;
    ASSERT_EQ(unit_count, 8);

    const std::string outside = folders.tmp / "outside.c";
    write_file(outside, "int outside;\n");
    // A stale unit beyond the new count: a link out of the folder, or a plain
    // file where no link can be made (Wine).
    if (!make_file_link(outside, folders.gen("code_009.c")))
        write_file(folders.gen("code_009.c"), "int stale;\n");
    std::filesystem::create_directories(folders.gen("old"));
    write_file(folders.bundle + "/builds/gog_1_0.py", "UNITS = 2\nFUNCS_PER_UNIT = 1\nSTATEMENTS_PER_FUNC = 1\n");
    std::filesystem::remove(folders.zig_log);

    ASSERT_EQ(run_build_stages(), 1) << status.title << ": " << error_detail;

    EXPECT_EQ(unit_count, 4);
    std::set<std::string> listed;
    for (const auto &entry : std::filesystem::directory_iterator(folders.gen()))
        listed.insert(entry.path().filename().string());
    EXPECT_EQ(listed, (std::set<std::string>{"code_000.c", "code_001.c", "funcs.h", "stubs.c", "table.c"}));
    EXPECT_EQ(read_file(outside), "int outside;\n");
    std::vector<std::string> sources;
    for (const auto &call : zig_calls(folders))
        for (size_t i = 0; i + 1 < call.size(); ++i)
            if (call[i] == "-c")
                sources.push_back(call[i + 1]);
    std::sort(sources.begin(), sources.end());  // compilers start in order but log in any
    EXPECT_EQ(sources, (std::vector<std::string>{folders.gen("code_000.c"), folders.gen("code_001.c"),
                                                 folders.gen("stubs.c"), folders.gen("table.c")}));
}

// End-to-end runs of the built launcher on SDL's offscreen video driver,
// driven by its automation variables.
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <filesystem>
#include <map>
#include <string>

#include "game_copy_fixture.h"
#include "test_support.h"
#include "window_fixture.h"

namespace {

struct LauncherWindow : testing::Test {
    TempDir root;

    std::map<std::string, std::string> environment(const std::map<std::string, std::string> &extra)
    {
        std::map<std::string, std::string> env = {
            {"SDL_VIDEODRIVER", "offscreen"},
            {"SDL_RENDER_DRIVER", "software"},
            {"RALLOX_BUNDLE", root / "bundle"},
            {"RALLOX_USER", root / "user"},
            {"HOME", root / "home"},
            {"USERPROFILE", ""},
            {"RALLOX_LAUNCHER_SHOT", root / "shots/launcher"},
            // The video driver's GL library leaks at exit and is unloaded by
            // then, so a sanitizer build could only report it whole.
            {"LSAN_OPTIONS", "detect_leaks=0"},
        };
        for (const auto &[name, value] : extra)
            env[name] = value;
        std::filesystem::create_directories(root / "shots");
        std::filesystem::create_directories(root / "home");
        return env;
    }

    RunResult run(const std::map<std::string, std::string> &extra)
    {
        // A run that never ends is a failure, not a hang.
        bool ended = false;
        const RunResult result = run_program_for(120000, &ended, {LAUNCHER_PATH, "--setup"}, environment(extra));
        EXPECT_TRUE(ended) << "the run did not end:\n" << result.output;
        return result;
    }

    // The stand-in bundle with a small build, and a copy of the game in the
    // user folder, which the search finds first.
    void make_small_build()
    {
        std::filesystem::copy(STAND_IN_BUNDLE, root / "bundle", std::filesystem::copy_options::recursive);
        write_file(root / "bundle/VERSION", "RALLOX 1.0 window\n");
        write_file(root / "bundle/builds/gog_1_0.py", "UNITS = 2\nFUNCS_PER_UNIT = 2\nSTATEMENTS_PER_FUNC = 2\n");
        make_game_copy({"--out", root / "user/game", "--files", "8", "--manifest", manifest_path(root / "bundle")});
    }

    std::vector<std::string> shots() const
    {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(root / "shots"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

}  // namespace

TEST_F(LauncherWindow, ShotAloneSavesTheStartScreenAndEnds)
{
    const RunResult result = run({});
    EXPECT_EQ(result.exit_code, 0) << result.output;
    ASSERT_EQ(shots(), std::vector<std::string>{"launcher-0.bmp"});

    SDL_Surface *shot = SDL_LoadBMP((root / "shots/launcher-0.bmp").c_str());
    ASSERT_NE(shot, nullptr) << SDL_GetError();
    EXPECT_EQ(shot->w, 1000);
    EXPECT_EQ(shot->h, 600);
    EXPECT_EQ(pixel_at(shot, 0, 599), (Rgb{10, 14, 28}));
    EXPECT_EQ(pixel_at(shot, 500, 1), (Rgb{240, 208, 32}));
    EXPECT_TRUE(has_colour(shot, {48, 36, 200, 50}, {0xF8, 0xD8, 0x30}));  // the title
    SDL_DestroySurface(shot);
}

TEST_F(LauncherWindow, PressOfQuitEndsTheRunBeforeAnyShot)
{
    const RunResult result = run({{"RALLOX_LAUNCHER_PRESS", "2"}});  // no copy: installer, folder, quit
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_TRUE(shots().empty());
}

TEST_F(LauncherWindow, PressOfTheFoundCopyRunsTheJobAndEndsAfterItsScreen)
{
    // The bundle is empty, so the job fails and the failed screen is shot.
    write_file(root / "user/game/Game.exe", "");
    const RunResult result = run({{"RALLOX_LAUNCHER_PRESS", "0"}});
    EXPECT_EQ(result.exit_code, 0) << result.output;

    const std::vector<std::string> names = shots();
    EXPECT_EQ(std::count(names.begin(), names.end(), "launcher-0.bmp"), 0);
    ASSERT_EQ(std::count(names.begin(), names.end(), "launcher-3.bmp"), 1) << result.output;
    SDL_Surface *shot = SDL_LoadBMP((root / "shots/launcher-3.bmp").c_str());
    ASSERT_NE(shot, nullptr);
    EXPECT_TRUE(has_colour(shot, {48, 112, 400, 35}, {0xFF, 0x70, 0x60}));  // red failure title
    SDL_DestroySurface(shot);
}

TEST_F(LauncherWindow, PressOfTheFoundCopyBuildsAndEndsAfterTheBuiltScreen)
{
    make_small_build();

    const RunResult result = run({{"RALLOX_LAUNCHER_PRESS", "0"}, {"RALLOX_JOBS", "2"}});
    EXPECT_EQ(result.exit_code, 0) << result.output;

    EXPECT_EQ(read_file(root / "user/bin/VERSION"), "RALLOX 1.0 window");
    const std::vector<std::string> names = shots();
    EXPECT_EQ(std::count(names.begin(), names.end(), "launcher-0.bmp"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "launcher-3.bmp"), 0);
    ASSERT_EQ(std::count(names.begin(), names.end(), "launcher-2.bmp"), 1) << result.output;
    SDL_Surface *shot = SDL_LoadBMP((root / "shots/launcher-2.bmp").c_str());
    ASSERT_NE(shot, nullptr);
    EXPECT_TRUE(has_colour(shot, {48, 112, 400, 35}, {0xFF, 0xFF, 0xFF}));  // the white "Built"
    EXPECT_TRUE(has_colour(shot, {72, 396, 200, 30}, {0xF8, 0xD8, 0x30}));  // "Play", selected
    SDL_DestroySurface(shot);
}

// Closing the window while the build compiles (SDL's quit event; here SDL
// makes it of a SIGTERM) ends the launcher at once and the compilers with it:
// none runs on after it, and the user folder no longer changes.
TEST_F(LauncherWindow, QuitDuringTheCompilationEndsTheCompilers)
{
    make_small_build();
    const std::string user = root / "user/";
    std::map<std::string, std::string> env = environment({{"RALLOX_LAUNCHER_PRESS", "0"},
                                                          {"RALLOX_JOBS", "2"},
                                                          {"RALLOX_STANDIN_ZIG_KNOBS", "gate 120000"},
                                                          {"RALLOX_STANDIN_ZIG_GATE", root / "gate"}});
    env.erase("RALLOX_LAUNCHER_SHOT");  // the run ends by the quit alone
    SDL_Process *launcher = start_program({LAUNCHER_PATH, "--setup"}, env);
    ASSERT_NE(launcher, nullptr) << SDL_GetError();
    const bool compiling = wait_until([&] { return processes_mentioning(user + "build/gen/").size() == 2; }, 60000);

    SDL_KillProcess(launcher, false);
    int exit_code = -1;
    const bool ended = wait_for_exit(launcher, 60000, &exit_code);
    if (!ended)
        SDL_KillProcess(launcher, true);
    const RunResult result = finish_program(launcher);
    const std::vector<int> left = processes_mentioning(user);
    const auto files = hash_tree(user);
    write_file(root / "gate", "");  // a compiler still held would go on now
    EXPECT_TRUE(kill_processes_mentioning(user));

    ASSERT_TRUE(compiling) << result.output;
    EXPECT_TRUE(ended);
    EXPECT_EQ(exit_code, 0) << result.output;
    EXPECT_TRUE(left.empty()) << left.size() << " still running";
    EXPECT_EQ(hash_tree(user), files);
    EXPECT_TRUE(std::filesystem::is_empty(user + "build/obj"));
}

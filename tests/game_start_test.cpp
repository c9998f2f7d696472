/*
 * Tests start_built_game, which starts bin/rallox.exe under user_dir. The first test puts the
 * argument recorder there and compares what it records with the arguments the game should get. The
 * second puts a missing or unrunnable program there and checks the error SDL_GetError then holds.
 */
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game_start.h"
#include "recorded_args.h"
#include "roots.h"
#include "test_support.h"

namespace fs = std::filesystem;

TEST(StartBuiltGame, PassesEveryArgumentButSetupUpTo61)
{
    struct Case {
        const char *name;
        std::vector<std::string> args;  // after the launcher's own
        std::vector<std::string> expected;
    };
    std::vector<std::string> seventy_with_setup = numbered("arg", 70);
    // One --setup goes among the numbered arguments and one at the front, yet the game still gets
    // the first 61 numbered ones, so dropped arguments don't count toward the limit.
    seventy_with_setup.insert(seventy_with_setup.begin() + 30, "--setup");
    seventy_with_setup.insert(seventy_with_setup.begin(), "--setup");
    const Case cases[] = {
        {"no arguments", {}, {}},
        {"options",
         {"--setup", "--setup-from", "C:\\copy", "--setup", "--SETUP", "--fan-pack", "--no-launch", "--setup ", ""},
         {"--setup-from", "C:\\copy", "--SETUP", "--fan-pack", "--no-launch", "--setup ", ""}},
        {"seventy", numbered("arg", 70), numbered("arg", 61)},
        {"a dropped --setup does not count", seventy_with_setup, numbered("arg", 61)},
    };

    TempDir tmp;
    SDL_strlcpy(user_dir, (tmp / "user").c_str(), sizeof user_dir);
    fs::create_directories(tmp / "user/bin");
    fs::copy_file(TOOL_ARG_RECORDER, tmp / "user/bin/rallox.exe");

    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case records into its own file, so a record left by an earlier case can't satisfy
        // wait_for_record.
        const std::string record = tmp / ("args-" + std::to_string(index++));
        ScopedEnv env("RALLOX_TEST_ARGS_FILE", record);
        // argv[0] is the launcher's path and is not passed on; the count given excludes the
        // closing null.
        std::vector<char *> argv = {const_cast<char *>("/somewhere/rallox-launcher")};
        for (const std::string &arg : c.args)
            argv.push_back(const_cast<char *>(arg.c_str()));
        argv.push_back(nullptr);

        start_built_game(static_cast<int>(argv.size() - 1), argv.data());

        ASSERT_TRUE(wait_for_record(record, 20000)) << "the game was not started";
        std::vector<std::string> expected = c.expected;
        // The recorder sees the game's own path as its first argument, so it leads the expected
        // list.
        expected.insert(expected.begin(), tmp / "user/bin/rallox.exe");
        EXPECT_EQ(recorded_args(record), expected);
    }
}

// A game the system can't start is reported with the system's reason, for
// the caller to show: a missing program, and a cut one (what a linker killed
// half-way leaves, executable but no program).
TEST(StartBuiltGame, GameThatCannotStartIsReportedWithTheSystemsReason)
{
    struct Case {
        const char *name;
        const char *program;  // bin/rallox.exe's bytes; null: no file
        const char *reason;   // part of the reason, on Linux
    };
    const Case cases[] = {
        {"missing", nullptr, "No such file or directory"},
        {"cut", "MZ partial link output", "Exec format error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        SDL_strlcpy(user_dir, (tmp / "user").c_str(), sizeof user_dir);
        if (c.program) {
            // The cut case is made executable, so starting it fails on its bytes rather than on a
            // missing file.
            write_file(tmp / "user/bin/rallox.exe", c.program);
            fs::permissions(tmp / "user/bin/rallox.exe", fs::perms::owner_exec, fs::perm_options::add);
        }
        char launcher[] = "rallox-launcher";
        char *argv[] = {launcher, nullptr};
        // Cleared so the checked message comes from this start and not an earlier call.
        SDL_ClearError();

        EXPECT_FALSE(start_built_game(1, argv));

        // Not a bare "CreateProcess: " when the system's message was not had.
        const std::string reason = SDL_GetError();
        ASSERT_FALSE(reason.empty());
        EXPECT_NE(reason.back(), ' ') << reason;
#ifndef _WIN32
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
#endif
    }
}

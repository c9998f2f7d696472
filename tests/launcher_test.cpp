// The built launcher end to end: which road a start takes.
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "recorded_args.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

const char *const kVersionLine = "RALLOX 1.4.0 (test)";

// A bundle with a VERSION file and a user folder that may hold a build.
struct Install {
    TempDir tmp;
    std::string bundle = tmp / "bundle";
    std::string user = tmp / "user";
    std::string record = tmp / "args";  // where the stand-in game writes its arguments
    std::string gate = tmp / "gate";    // the stand-in waits for this file before writing
    std::string shot = tmp / "shot";    // prefix of the window's screenshots

    Install(const std::optional<std::string> &stamp, bool with_game)
    {
        write_file(bundle + "/VERSION", std::string(kVersionLine) + "\r\nsecond line\r\n");
        fs::create_directories(user + "/bin");
        if (stamp)
            write_file(user + "/bin/VERSION", *stamp);
        if (with_game)
            fs::copy_file(TOOL_ARG_RECORDER, user + "/bin/rallox.exe");
    }

    // No display at all unless a case asks for a video driver: a window
    // attempt then fails with exit code 1 instead of passing unseen.
    std::map<std::string, std::string> env(const char *video_driver = "") const
    {
        return {{"RALLOX_BUNDLE", bundle},        {"RALLOX_USER", user}, {"RALLOX_TEST_ARGS_FILE", record},
                {"RALLOX_TEST_GATE", gate},       {"DISPLAY", ""},       {"WAYLAND_DISPLAY", ""},
                {"SDL_VIDEODRIVER", video_driver}};
    }

    std::vector<std::string> command(const std::vector<std::string> &args) const
    {
        std::vector<std::string> command = {LAUNCHER_PATH};
        command.insert(command.end(), args.begin(), args.end());
        return command;
    }

    void open_gate() const { write_file(gate, ""); }
};

}  // namespace

TEST(Launcher, CurrentBuildStartsAtOnceWithoutAWindow)
{
    struct Case {
        const char *name;
        std::vector<std::string> args;
        std::vector<std::string> passed_on;
    };
    // On Windows each start joins the arguments into one command line that
    // the child splits again: backslashes before a quote or at the end, quotes,
    // empty and non-ASCII arguments must come through both starts unchanged.
    const std::vector<std::string> quoting = {
        R"(C:\dir\)",         "next",      R"(C:\dir\\)",       R"(end\\\)",   R"(a\"b)",
        R"(a\\"b)",           R"(a\\\"b)", R"(in\side)",        R"(in\\side)", R"(\\\in side)",
        R"(\\server\share\)", "",          R"(say "hi" twice)", "\"",          R"("")",
        "Ünïcødé Ралли 🏁 \\"};
    const Case cases[] = {
        {"no arguments", {}, {}},
        {"options without a source path",
         {"--fan-pack", "--no-launch", "--SETUP", "--setup-from=x", "-w", "--setup-from"},
         {"--fan-pack", "--no-launch", "--SETUP", "--setup-from=x", "-w", "--setup-from"}},
        {"seventy arguments", numbered("arg", 70), numbered("arg", 61)},
        {"backslashes, quotes, empty and non-ASCII arguments", quoting, quoting},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Install install(kVersionLine, true);

        SDL_Process *launcher = start_program(install.command(c.args), install.env());
        ASSERT_NE(launcher, nullptr) << SDL_GetError();
        // The game is held back at its gate, so the launcher must end without
        // waiting for it, and its output with it: a game started in the
        // background holds none of the launcher's streams.
        int exit_code = -1;
        const bool ended = wait_for_exit(launcher, 60000, &exit_code);
        if (!ended)
            SDL_KillProcess(launcher, true);
        const RunResult result = finish_program(launcher);
        const bool game_still_held = !exists(install.record);
        install.open_gate();
        ASSERT_TRUE(ended) << "the launcher did not end while the game was still starting";
        EXPECT_TRUE(game_still_held) << "the launcher's output lasted as long as the game";
        EXPECT_EQ(exit_code, 0);
        EXPECT_EQ(result.output, "") << "nothing is logged and no window is tried";

        ASSERT_TRUE(wait_for_record(install.record, 20000)) << "the game was not started";
        std::vector<std::string> expected = c.passed_on;
        expected.insert(expected.begin(), install.user + "/bin/rallox.exe");
        EXPECT_EQ(recorded_args(install.record), expected);
    }
}

// A current build whose program the system refuses (cut by a linker that
// died, not a program at all) is not started in silence: the reason goes to
// the log and the exit code is 1, without a window.
TEST(Launcher, CurrentBuildThatCannotStartSaysWhy)
{
    Install install(kVersionLine, false);
    write_file(install.user + "/bin/rallox.exe", "MZ partial link output");
    fs::permissions(install.user + "/bin/rallox.exe", fs::perms::owner_exec, fs::perm_options::add);

    const RunResult result = run_program(install.command({"--windowed"}), install.env());

    EXPECT_EQ(result.exit_code, 1);
    const std::string prefix = "Could not start the game: ";
    ASSERT_EQ(result.output.rfind(prefix, 0), 0u) << result.output;
    std::string line = result.output.substr(0, result.output.find('\n'));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    EXPECT_NE(line.back(), ' ') << "no reason: " << line;
#ifndef _WIN32
    EXPECT_EQ(result.output, prefix + "posix_spawn() failed: Exec format error\n");
#endif
    EXPECT_EQ(result.output.find("SDL: "), std::string::npos) << "a window was tried";
}

TEST(Launcher, NoCurrentBuildOrSetupOpensTheWindow)
{
    struct Case {
        const char *name;
        std::optional<std::string> stamp;
        bool with_game;
        std::vector<std::string> args;
    };
    const std::string line = kVersionLine;
    const Case cases[] = {
        {"stale stamp", "RALLOX 1.3.9 (test)", true, {}},
        {"stamp with a line end", line + "\n", true, {}},
        {"stamp in other letter case", "rallox 1.4.0 (TEST)", true, {}},
        {"no stamp", std::nullopt, true, {}},
        {"no game", line, false, {}},
        {"--setup", line, true, {"--setup"}},
        {"--setup among others", line, true, {"x", "--setup", "--setup-from"}},
    };
    // Started together, so the slow starts of a busy machine overlap.
    std::vector<std::unique_ptr<Install>> installs;
    std::vector<SDL_Process *> processes;
    for (const Case &c : cases) {
        installs.push_back(std::make_unique<Install>(c.stamp, c.with_game));
        installs.back()->open_gate();
        auto env = installs.back()->env("offscreen");
        // The GL driver behind the offscreen window leaks at exit, and is
        // unloaded by then, so a sanitizer build could only report it whole.
        env["LSAN_OPTIONS"] = "detect_leaks=0";
        env["RALLOX_LAUNCHER_SHOT"] = installs.back()->shot;
        env["RALLOX_LAUNCHER_PRESS"] = "99";
        processes.push_back(start_program(installs.back()->command(c.args), env));
    }
    for (size_t i = 0; i < processes.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        SDL_Process *process = processes[i];
        ASSERT_NE(process, nullptr);
        // The start screen's picture shows the loop running: a press of no
        // button keeps the run going after it, and a SIGTERM sent earlier,
        // during SDL's start-up, could be lost or simply kill the launcher.
        EXPECT_TRUE(wait_for_file(installs[i]->shot + "-0.bmp", 60000)) << "no start screen shown";
        int exit_code = -1;
        const bool ended = SDL_WaitProcess(process, false, &exit_code);
        EXPECT_FALSE(ended) << "ended with " << exit_code << " instead of running its window loop";
        // A quit request (SIGTERM here) ends the loop normally.
        SDL_KillProcess(process, false);
        const bool quit = wait_for_exit(process, 60000, &exit_code);
        if (!quit)
            SDL_KillProcess(process, true);
        const RunResult result = finish_program(process);
        EXPECT_TRUE(quit);
        if (!ended) {
            EXPECT_EQ(exit_code, 0) << result.output;
        }
        EXPECT_FALSE(exists(installs[i]->record)) << "the game was started";
    }
}

TEST(Launcher, StartUpFailureEndsWithSdlsError)
{
    struct Case {
        const char *name;
        const char *video_driver;   // "" leaves SDL_VIDEODRIVER unset
        const char *render_driver;  // "" leaves SDL_RENDER_DRIVER unset
    };
    const Case cases[] = {
        {"unknown video driver", "nonexistent", ""},
        {"no display", "", ""},
        {"no renderer", "offscreen", "bogus"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Install install("RALLOX 0.1", true);
        auto env = install.env(c.video_driver);
        env["SDL_RENDER_DRIVER"] = c.render_driver;
        env["LSAN_OPTIONS"] = "detect_leaks=0";  // the window made before a failed renderer is never freed
        // Should the window loop run all the same, a screenshot run ends it
        // (with 0) instead of leaving the test waiting.
        env["RALLOX_LAUNCHER_SHOT"] = install.shot;
        const RunResult result = run_program(install.command({}), env);
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.output.rfind("SDL: ", 0), 0u) << result.output;
        EXPECT_NE(result.output.find_first_not_of(" \n", 5), std::string::npos) << "no SDL error text";
        EXPECT_FALSE(exists(install.record));
    }
}

TEST(Launcher, SourcePathRunsHeadlessEvenWithSetup)
{
    // A current build and no usable video: neither the immediate start nor
    // the window may be tried, only the (here failing) setup from the path.
    const std::vector<std::string> arg_lists[] = {
        {"--setup-from", "/nonexistent/copy", "--no-launch"},
        {"--setup", "--setup-from", "/nonexistent/copy", "--no-launch"},
    };
    for (const auto &args : arg_lists) {
        SCOPED_TRACE(args.size());
        Install install(kVersionLine, true);
        const RunResult result = run_program(install.command(args), install.env("nonexistent"));
        EXPECT_EQ(result.exit_code, 1);
        EXPECT_EQ(result.output.find("SDL: "), std::string::npos) << result.output;
    }
}

// The launcher's end on Linux: when it is asked to quit (a closed window,
// SIGTERM, SIGHUP, SIGINT) or ends after its work, no program a job started
// runs on, nor any program those started; the game runs on. And every
// program a job starts begins with no signal blocked or ignored, from the
// window's worker thread as from the headless run's main thread.
//
// The stand-in translator starts a helper of its own and both record their
// signal masks (tools/stand_in/translate.cpp).
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>

#include "headless_scene.h"
#include "job_children.h"
#include "main_loop.h"
#include "platform.h"
#include "process_runner.h"
#include "recorded_args.h"
#include "roots.h"
#include "screens.h"
#include "window_fixture.h"

namespace fs = std::filesystem;

namespace {

struct HeldProgram {
    std::string role;
    int pid = 0;
    std::string blocked, ignored;  // SigBlk and SigIgn as it started
};

std::vector<HeldProgram> held_programs(const std::string &record)
{
    std::vector<HeldProgram> programs;
    std::istringstream lines(read_file(record));
    for (HeldProgram p; lines >> p.role >> p.pid >> p.blocked >> p.ignored;)
        programs.push_back(p);
    return programs;
}

// A program starts as from a shell: no signal blocked, SIGPIPE (which SDL
// ignores in the launcher) at its default action, and ignored only what
// the launcher was started with ignored, as this test program was, and
// glibc's internal signals (from 32 up to SIGRTMIN), which its posix_spawn
// leaves ignored in every child, whatever it is asked; no program can use
// them through glibc.
void expect_started_as_from_a_shell(const std::vector<HeldProgram> &programs)
{
    const uint64_t sigpipe = uint64_t{1} << (SIGPIPE - 1);
    uint64_t passed_on = 0;
    for (int sig = 32; sig < SIGRTMIN; ++sig)
        passed_on |= uint64_t{1} << (sig - 1);
    const std::string own = read_file("/proc/self/status");
    const size_t at = own.find("\nSigIgn:");
    ASSERT_NE(at, std::string::npos);
    passed_on |= std::stoull(own.substr(at + 9), nullptr, 16) & ~sigpipe;

    ASSERT_EQ(programs.size(), 2u);
    for (const HeldProgram &p : programs) {
        EXPECT_EQ(p.blocked, "0000000000000000") << p.role << " started with signals blocked";
        const uint64_t ignored = std::stoull(p.ignored, nullptr, 16);
        EXPECT_EQ(ignored & ~passed_on, 0u) << p.role << " started with signals ignored: " << p.ignored;
    }
}

pid_t process_id(SDL_Process *process)
{
    return static_cast<pid_t>(SDL_GetNumberProperty(SDL_GetProcessProperties(process), SDL_PROP_PROCESS_PID_NUMBER, 0));
}

std::function<void(pid_t)> signal_sender(int sig)
{
    return [sig](pid_t launcher) { kill(launcher, sig); };
}

struct ChildProcess {
    int pid = 0;
    char state = 0;  // 'Z': ended, not yet reaped
    std::string command_line;
};

// The processes whose parent is pid, as /proc shows them now.
std::vector<ChildProcess> children_of(pid_t pid)
{
    std::vector<ChildProcess> children;
    std::error_code ignored;
    for (const auto &entry : fs::directory_iterator("/proc", ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string stat = read_file(entry.path() / "stat");
        const size_t after_name = stat.rfind(')');
        if (after_name == std::string::npos)
            continue;
        ChildProcess child;
        int parent = 0;
        if (std::sscanf(stat.c_str() + after_name + 1, " %c %d", &child.state, &parent) != 2 || parent != pid)
            continue;
        child.pid = std::stoi(name);
        child.command_line = read_file(entry.path() / "cmdline");
        children.push_back(child);
    }
    return children;
}

size_t count_children(pid_t pid, const std::function<bool(const ChildProcess &)> &counted)
{
    const std::vector<ChildProcess> children = children_of(pid);
    return static_cast<size_t>(std::count_if(children.begin(), children.end(), counted));
}

// An X server of its own, on the display number it chose itself (other
// tests and programs on the machine may hold others).
struct XServer {
    SDL_Process *process = start_program({"Xvfb", "-displayfd", "1", "-nolisten", "tcp"});
    std::string output;
    std::string display;  ///< ":N", or empty when none came up

    XServer()
    {
        if (!process)
            return;
        SDL_IOStream *stream = SDL_GetProcessOutput(process);
        wait_until(
            [&] {
                char buffer[256];
                while (const size_t got = SDL_ReadIO(stream, buffer, sizeof buffer))
                    output.append(buffer, got);
                // Whole lines only: the number is written with its line end.
                for (const std::string &line : lines_of(output.substr(0, output.rfind('\n') + 1)))
                    if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
                        display = ":" + line;
                return !display.empty() || SDL_GetIOStatus(stream) == SDL_IO_STATUS_EOF;
            },
            60000);
    }
    ~XServer()
    {
        if (!process)
            return;
        SDL_KillProcess(process, true);
        finish_program(process);
    }
    XServer(const XServer &) = delete;
    XServer &operator=(const XServer &) = delete;
};

// The scene, with the translator holding itself and its helper at a gate
// the test opens only at its end.
struct HeldTranslation {
    Scene s;
    std::string record = s.tmp / "held";
    std::string gate = s.tmp / "gate";
    std::string output;  ///< the launcher's, once end_while_held has run it

    std::map<std::string, std::string> environment() const
    {
        auto env = s.environment();
        env["RALLOX_STANDIN_TRANSLATE_HELD"] = record;
        env["RALLOX_STANDIN_TRANSLATE_GATE"] = gate;
        return env;
    }

    // The window on the offscreen driver, pressing "Use the copy found here"
    // on the copy in the usual folder under HOME.
    std::map<std::string, std::string> window_environment() const
    {
        const std::string home = s.tmp / "home";
        fs::create_directories(home + "/GOG Games");
        fs::rename(s.store + "/RALLOX/app", home + "/GOG Games/RALLOX");
        auto env = environment();
        env["HOME"] = home;
        env["SDL_VIDEODRIVER"] = "offscreen";
        env["SDL_RENDER_DRIVER"] = "software";
        env["RALLOX_LAUNCHER_PRESS"] = "0";
        env["LSAN_OPTIONS"] = "detect_leaks=0";  // the GL driver leaks at exit, unloaded by then
        return env;
    }

    // Starts the launcher, waits until the translator and its helper are
    // held, has end end it (given the launcher's pid), and returns whether
    // it ended (its exit code in exit_code) and what of the scene was left
    // running.
    bool end_while_held(const std::vector<std::string> &args, const std::map<std::string, std::string> &env,
                        const std::function<void(pid_t)> &end, int *exit_code, std::vector<int> *left)
    {
        SDL_Process *launcher = start_program(args, env);
        EXPECT_NE(launcher, nullptr) << SDL_GetError();
        if (!launcher)
            return false;
        const bool held = wait_until([&] { return held_programs(record).size() == 2; }, 60000);
        EXPECT_TRUE(held) << "the translation was not reached";
        end(process_id(launcher));
        const bool ended = wait_for_exit(launcher, 60000, exit_code);
        if (!ended)
            SDL_KillProcess(launcher, true);
        output = finish_program(launcher).output;
        *left = processes_mentioning(s.tmp.path);
        write_file(gate, "");  // whatever is still held would go on now
        EXPECT_TRUE(kill_processes_mentioning(s.tmp.path));
        EXPECT_TRUE(ended) << output;
        return ended;
    }
};

// "Play" as the window does it, in a process (this test program, started
// again) that contains its children as the launcher does: a helper that a
// finished job's translator left running, then the built screen, Return on
// "Play" and the end of the loop.
void play_in_a_contained_process(const std::string &dir)
{
    contain_child_processes();
    open_test_window();
    reset_window_state();
    SDL_strlcpy(user_dir, dir.c_str(), sizeof user_dir);
    write_file(dir + "/Game.exe", "MZ");
    write_file(dir + "/build.py", "UNITS = 0\n");
    fs::create_directories(dir + "/gen");
    const std::string exe = dir + "/Game.exe", description = dir + "/build.py", gen = dir + "/gen";
    const char *translate[] = {STAND_IN_BUNDLE "/translate.exe", exe.c_str(), description.c_str(), gen.c_str(),
                               nullptr};
    ASSERT_EQ(run_logged_process(translate), 0) << error_detail;
    ASSERT_EQ(held_programs(dir + "/held").size(), 2u);

    current_screen = SCREEN_BUILT;
    ASSERT_TRUE(run_loop_iteration());  // lays out "Play", selected
    SDL_Event key;
    SDL_zero(key);
    key.type = SDL_EVENT_KEY_DOWN;
    key.key.key = SDLK_RETURN;
    SDL_PushEvent(&key);
    run_window_loop(0, nullptr);  // returns: no job runs, no dialog is open
}

// A job's poll of its child (the compile loop's, the download's), in a
// process (this test program, started again) that contains its children as
// the launcher does, after an earlier program of the job left helpers to it
// that have ended since: the poll waits for them, and never for the polled
// child, whose exit code still reaches the job.
void poll_in_a_contained_process(const std::string &dir)
{
    contain_child_processes();
    SDL_strlcpy(user_dir, dir.c_str(), sizeof user_dir);
    const std::string orphan_gate = dir + "/orphan-gate", missing = dir + "/missing";
    {
        ScopedEnv orphans(
            {{"RALLOX_STANDIN_TRANSLATE_ORPHANS", "20"}, {"RALLOX_STANDIN_TRANSLATE_ORPHAN_GATE", orphan_gate}});
        const char *translate[] = {STAND_IN_BUNDLE "/translate.exe", missing.c_str(), missing.c_str(), dir.c_str(),
                                   nullptr};
        ASSERT_EQ(run_logged_process(translate), 1) << error_detail;  // Game.exe is missing
    }
    ASSERT_EQ(count_children(getpid(), [](const ChildProcess &) { return true; }), 20u);
    write_file(orphan_gate, "");

    const char *held[] = {TOOL_ARG_RECORDER, nullptr};
    SDL_Process *child = start_captured_process(held);
    ASSERT_NE(child, nullptr) << SDL_GetError();
    size_t zombies = 0;
    EXPECT_TRUE(wait_until(
        [&] {
            wait_job_child(child, false, nullptr);
            zombies = count_children(getpid(), [](const ChildProcess &p) { return p.state == 'Z'; });
            return processes_mentioning(orphan_gate).empty() && zombies == 0;
        },
        60000))
        << zombies << " zombies left while the job polls";
    write_file(dir + "/gate", "");
    int exit_code = -1;
    EXPECT_TRUE(wait_until([&] { return wait_job_child(child, false, &exit_code); }, 60000));
    EXPECT_EQ(exit_code, 0);
    destroy_job_child(child);
}

}  // namespace

// Closing the window is SDL's quit event, which SDL also makes of SIGTERM;
// a closed terminal (SIGHUP) counts the same. The launcher ends with 0,
// and neither the translator nor its helper is left.
TEST(LauncherEnd, QuitRequestToTheWindowDuringTheTranslation)
{
    for (const int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        HeldTranslation t;
        int exit_code = -1;
        std::vector<int> left;
        if (!t.end_while_held({LAUNCHER_PATH, "--setup"}, t.window_environment(), signal_sender(sig), &exit_code,
                              &left))
            continue;
        EXPECT_EQ(exit_code, 0) << t.output;
        EXPECT_TRUE(left.empty()) << left.size() << " still running";
        expect_started_as_from_a_shell(held_programs(t.record));  // started from the worker thread
    }
}

// A headless run asked to quit ends the job's programs and theirs, then
// ends by the signal as it would have.
TEST(LauncherEnd, QuitSignalToAHeadlessRunDuringTheTranslation)
{
    for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        HeldTranslation t;
        int exit_code = 0;
        std::vector<int> left;
        if (!t.end_while_held({LAUNCHER_PATH, "--setup-from", t.s.store, "--no-launch"}, t.environment(),
                              signal_sender(sig), &exit_code, &left))
            continue;
        EXPECT_EQ(exit_code, -sig) << t.output;
        EXPECT_TRUE(left.empty()) << left.size() << " still running";
        expect_started_as_from_a_shell(held_programs(t.record));  // started from the main thread
    }
}

// A job's program may leave one of its own running after it ended (a
// helper of the translator's): it ends before the headless run starts the
// game and exits.
TEST(LauncherEnd, HeadlessRunEndsWhatAFinishedJobLeftRunning)
{
    Scene s;
    const std::string record = s.tmp / "held";
    auto env = s.environment();
    env["RALLOX_STANDIN_TRANSLATE_HELD"] = record;  // no gate: the helper stays up to 120 s
    bool ended = false;
    const RunResult result = run_program_for(120000, &ended, {LAUNCHER_PATH, "--setup-from", s.store}, env);
    const std::vector<int> left = processes_mentioning(record);
    EXPECT_TRUE(kill_processes_mentioning(record));

    ASSERT_TRUE(ended) << result.output;
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_EQ(held_programs(record).size(), 2u);
    EXPECT_TRUE(left.empty()) << "the translator's helper runs on";
    EXPECT_EQ(s.game_lines(true), "rallox\n");
}

// After "Play" the loop ends: what a finished job left running ends with
// it, and the game, held at its gate, runs on.
TEST(LauncherEnd, PlayEndsWhatAJobLeftRunningButNotTheGame)
{
    if (const char *dir = std::getenv("RALLOX_TEST_CONTAINED_IN")) {
        play_in_a_contained_process(dir);
        return;
    }
    TempDir tmp;
    fs::create_directories(tmp / "bin");
    fs::copy_file(TOOL_ARG_RECORDER, tmp / "bin/rallox.exe");
    const RunResult child = run_program(this_test_command(), {{"RALLOX_TEST_CONTAINED_IN", tmp.path},
                                                              {"RALLOX_STANDIN_TRANSLATE_HELD", tmp / "held"},
                                                              {"RALLOX_TEST_ARGS_FILE", tmp / "args"},
                                                              {"RALLOX_TEST_GATE", tmp / "game-gate"},
                                                              {"LSAN_OPTIONS", "detect_leaks=0"}});
    const std::vector<int> helper = processes_mentioning(tmp / "held");
    const std::vector<int> game = processes_mentioning(tmp / "bin/rallox.exe");
    write_file(tmp / "game-gate", "");
    const bool game_recorded = wait_for_record(tmp / "args", 60000);
    EXPECT_TRUE(kill_processes_mentioning(tmp.path));

    EXPECT_EQ(child.exit_code, 0) << child.output;
    EXPECT_NE(child.output.find("[  PASSED  ] 1 test."), std::string::npos) << child.output;
    EXPECT_TRUE(helper.empty()) << "the translator's helper runs on";
    EXPECT_EQ(game.size(), 1u) << "the game did not run on";
    EXPECT_TRUE(game_recorded);
}

// A quit during a rebuild's link, in the window or headless, ends the
// linker half-way. Whatever moment the end catches, a stamp stands only
// beside the earlier program, whole; the next setup builds again.
TEST(LauncherEnd, QuitDuringTheLinkLeavesTheEarlierBuildWholeOrNoStamp)
{
    for (const bool window : {false, true}) {
        SCOPED_TRACE(window ? "window" : "headless");
        Scene s;
        ASSERT_EQ(s.launch({"--setup-from", s.store, "--no-launch"}).exit_code, 0);
        const std::string earlier = read_file(s.user + "/bin/rallox.exe");
        const std::string gate = s.tmp / "link-gate";
        auto env = s.environment();
        env["RALLOX_STANDIN_ZIG_LINK_GATE"] = gate;
        std::vector<std::string> args = {LAUNCHER_PATH, "--setup-from", "", "--no-launch"};
        if (window) {
            // "Use the copy found here" on the copy in the usual folder under HOME.
            const std::string home = s.tmp / "home";
            fs::create_directories(home + "/GOG Games");
            fs::copy(s.store + "/RALLOX/app", home + "/GOG Games/RALLOX", fs::copy_options::recursive);
            for (const auto &[name, value] : std::map<std::string, std::string>{{"HOME", home},
                                                                                {"SDL_VIDEODRIVER", "offscreen"},
                                                                                {"SDL_RENDER_DRIVER", "software"},
                                                                                {"RALLOX_LAUNCHER_PRESS", "0"},
                                                                                {"LSAN_OPTIONS", "detect_leaks=0"}})
                env[name] = value;
            args = {LAUNCHER_PATH, "--setup"};
        }

        SDL_Process *launcher = start_program(args, env);
        ASSERT_NE(launcher, nullptr) << SDL_GetError();
        const bool linking = wait_for_file(gate + ".waiting", 60000);
        kill(process_id(launcher), SIGTERM);
        int exit_code = 0;
        const bool ended = wait_for_exit(launcher, 60000, &exit_code);
        if (!ended)
            SDL_KillProcess(launcher, true);
        const RunResult result = finish_program(launcher);
        write_file(gate, "");
        ASSERT_TRUE(linking) << result.output;
        ASSERT_TRUE(ended) << result.output;

        if (exists(s.user + "/bin/VERSION")) {
            EXPECT_EQ(read_file(s.user + "/bin/VERSION"), kVersion);
            EXPECT_EQ(read_file(s.user + "/bin/rallox.exe"), earlier) << "a stamp vouches for a cut program";
        }
        const RunResult again = run_program({LAUNCHER_PATH, "--setup-from", "", "--no-launch"}, s.environment());
        EXPECT_EQ(again.exit_code, 0) << again.output;
        EXPECT_EQ(read_file(s.user + "/bin/VERSION"), kVersion);
        EXPECT_FALSE(exists(s.user + "/bin/rallox.exe.earlier"));
        EXPECT_FALSE(exists(s.user + "/bin/VERSION.earlier"));
    }
}

// When the display goes away (a logout, a crashed X server), Xlib ends the
// launcher through exit while the worker still runs: the job's programs
// end before it does.
TEST(LauncherEnd, DisplayThatEndsDuringTheTranslation)
{
    XServer x;
    ASSERT_FALSE(x.display.empty()) << "Xvfb did not start:\n" << x.output;
    HeldTranslation t;
    auto env = t.window_environment();
    env["SDL_VIDEODRIVER"] = "x11";
    env["DISPLAY"] = x.display;
    const auto end_display = [&](pid_t) { SDL_KillProcess(x.process, true); };
    int exit_code = 0;
    std::vector<int> left;
    if (!t.end_while_held({LAUNCHER_PATH, "--setup"}, env, end_display, &exit_code, &left))
        return;
    EXPECT_EQ(exit_code, 1) << t.output;  // Xlib's
    EXPECT_TRUE(left.empty()) << left.size() << " still running";
}

// A tool whose helpers leave their own helpers behind (a daemon's double
// start) hands those to the launcher; each is waited for while the job
// still runs, in the window as in a headless run, so their zombies never
// pile up against the user's process limit.
TEST(LauncherEnd, WhatTheJobsProgramsLeftIsReapedWhileItRuns)
{
    constexpr size_t orphans = 60;
    for (const bool window : {false, true}) {
        SCOPED_TRACE(window ? "window" : "headless");
        HeldTranslation t;
        const std::string orphan_gate = t.s.tmp / "orphan-gate";
        auto env = window ? t.window_environment() : t.environment();
        env["RALLOX_STANDIN_TRANSLATE_ORPHANS"] = std::to_string(orphans);
        env["RALLOX_STANDIN_TRANSLATE_ORPHAN_GATE"] = orphan_gate;
        const std::vector<std::string> args =
            window ? std::vector<std::string>{LAUNCHER_PATH, "--setup"}
                   : std::vector<std::string>{LAUNCHER_PATH, "--setup-from", t.s.store, "--no-launch"};
        const auto is_orphan = [](const ChildProcess &p) {
            return p.command_line.find("orphan-helper") != std::string::npos;
        };
        const auto is_zombie = [](const ChildProcess &p) { return p.state == 'Z'; };
        size_t handed = 0, zombies = 0;
        const auto check_and_quit = [&](pid_t launcher) {
            // Each runs below the launcher, handed to it, before it ends.
            EXPECT_TRUE(wait_until([&] { return (handed = count_children(launcher, is_orphan)) == orphans; }, 60000))
                << handed << " of " << orphans << " handed to the launcher";
            write_file(orphan_gate, "");
            EXPECT_TRUE(wait_until(
                [&] {
                    zombies = count_children(launcher, is_zombie);
                    return processes_mentioning(orphan_gate).empty() && zombies <= 5;
                },
                60000))
                << zombies << " zombies below the launcher during the translation";
            kill(launcher, SIGTERM);
        };
        int exit_code = -1;
        std::vector<int> left;
        if (!t.end_while_held(args, env, check_and_quit, &exit_code, &left))
            continue;
        EXPECT_EQ(exit_code, window ? 0 : -SIGTERM) << t.output;
        EXPECT_TRUE(left.empty()) << left.size() << " still running";
    }
}

// Started by a wrapper (sh -c 'helper & exec rallox-launcher'), the
// launcher has children that are not its jobs': they, what they start
// later, and what they left behind that came to the launcher outlive its
// end; the end still comes, and with exit code 0.
TEST(LauncherEnd, ChildrenTheLauncherHadBeforeItsStartOutliveIt)
{
    HeldTranslation t;
    const std::string folder = t.s.tmp / "wrapper";
    fs::create_directories(folder);
    SDL_Process *launcher = start_program(
        {TOOL_LAUNCH_WITH_CHILDREN, folder, LAUNCHER_PATH, "--setup-from", t.s.store, "--no-launch"}, t.environment());
    ASSERT_NE(launcher, nullptr) << SDL_GetError();
    const pid_t pid = process_id(launcher);  // the wrapper's, which becomes the launcher

    std::map<std::string, int> roles;  // role -> pid, from the wrapper's record
    const auto read_roles = [&] {
        std::istringstream lines(read_file(folder + "/record"));
        std::string role;
        int role_pid = 0;
        while (lines >> role >> role_pid)
            roles[role] = role_pid;
        return roles.size();
    };
    EXPECT_TRUE(wait_until([&] { return held_programs(t.record).size() == 2; }, 60000))
        << "the translation was not reached";
    write_file(folder + "/leave", "");  // the launcher is up: the wrapper's children go on
    const bool handed = wait_until(
        [&] {
            return read_roles() == 3 &&
                   count_children(pid, [&](const ChildProcess &p) { return p.pid == roles["left"]; }) == 1;
        },
        60000);
    EXPECT_TRUE(handed) << "what the wrapper's child left did not come to the launcher";
    write_file(t.gate, "");  // the translation goes on; the run ends

    int exit_code = -1;
    const bool ended = wait_for_exit(launcher, 60000, &exit_code);
    if (!ended)
        SDL_KillProcess(launcher, true);
    const RunResult result = finish_program(launcher);
    const std::vector<int> running = processes_mentioning(folder);
    write_file(folder + "/gate", "");
    EXPECT_TRUE(wait_until([&] { return processes_mentioning(folder).empty(); }, 60000));
    kill_processes_mentioning(t.s.tmp.path);

    ASSERT_TRUE(ended) << result.output;
    EXPECT_EQ(exit_code, 0) << result.output;
    for (const char *role : {"kept", "kept-below", "left"})
        EXPECT_TRUE(std::find(running.begin(), running.end(), roles[role]) != running.end()) << role << " was ended";
}

TEST(LauncherEnd, AJobsPollWaitsForWhatWasHandedToTheLauncher)
{
    if (const char *dir = std::getenv("RALLOX_TEST_CONTAINED_IN")) {
        poll_in_a_contained_process(dir);
        return;
    }
    TempDir tmp;
    const RunResult child = run_program(this_test_command(), {{"RALLOX_TEST_CONTAINED_IN", tmp.path},
                                                              {"RALLOX_TEST_ARGS_FILE", tmp / "args"},
                                                              {"RALLOX_TEST_GATE", tmp / "gate"}});
    EXPECT_TRUE(kill_processes_mentioning(tmp.path));
    EXPECT_EQ(child.exit_code, 0) << child.output;
    EXPECT_NE(child.output.find("[  PASSED  ] 1 test."), std::string::npos) << child.output;
}

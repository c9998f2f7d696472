// The built launcher as a Windows program: its image, the headless setup
// from folders spelled the Windows way, its children's end with its own, and
// the window's start-up.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game_copy_fixture.h"
#include "headless_scene.h"
#include "main_loop.h"
#include "platform.h"
#include "roots.h"
#include "setup_job.h"
#include "startup.h"
#include "test_support.h"
#include "window_fixture.h"

namespace {

// The process ids a held stand-in compiler, and the child it starts, wrote.
std::vector<DWORD> held_pids(const std::string &held)
{
    std::vector<DWORD> pids;
    std::istringstream lines(read_file(held));
    for (DWORD pid; lines >> pid;)
        pids.push_back(pid);
    return pids;
}

// The launcher's road through a quit during a job, in this process: start-up
// as main does it, a setup job started from the window, and, once both
// compilers and their children are held, the window closed. The loop then
// ends the job's programs and this process (never returns).
[[noreturn]] void quit_during_the_held_compile()
{
    contain_child_processes();
    resolve_folders();
    read_version_line();
    open_test_window();
    reset_front_end();
    SDL_strlcpy(source_path, SDL_getenv("RALLOX_TEST_SOURCE"), sizeof source_path);
    start_job(run_setup_job);
    const std::string held = SDL_getenv("RALLOX_STANDIN_ZIG_HELD");
    if (!wait_until([&] { return held_pids(held).size() == 4; }, 60000))
        std::_Exit(3);
    SDL_Event quit;
    SDL_zero(quit);
    quit.type = SDL_EVENT_QUIT;
    SDL_PushEvent(&quit);
    run_window_loop(0, nullptr);
    std::_Exit(2);  // the loop returned: the job was over
}

template <typename T>
T read_at(const std::string &bytes, size_t offset)
{
    T value{};
    if (offset + sizeof value <= bytes.size())
        std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

}  // namespace

// A console program for x64 Windows that declares itself long-path aware.
TEST(WindowsLauncher, ConsoleProgramWithItsManifest)
{
    const std::string image = read_file(LAUNCHER_PATH);
    ASSERT_EQ(image.compare(0, 2, "MZ"), 0);
    const uint32_t pe = read_at<uint32_t>(image, 0x3c);
    ASSERT_EQ(image.compare(pe, 4, std::string("PE\0\0", 4)), 0);
    EXPECT_EQ(read_at<uint16_t>(image, pe + 4), IMAGE_FILE_MACHINE_AMD64);
    const size_t optional_header = pe + 24;
    EXPECT_EQ(read_at<uint16_t>(image, optional_header), IMAGE_NT_OPTIONAL_HDR64_MAGIC);
    EXPECT_EQ(read_at<uint16_t>(image, optional_header + 68), IMAGE_SUBSYSTEM_WINDOWS_CUI);

    HMODULE module = LoadLibraryExA(LAUNCHER_PATH, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr);
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));  // RT_MANIFEST
    ASSERT_NE(resource, nullptr);
    const char *text = static_cast<const char *>(LockResource(LoadResource(module, resource)));
    const std::string manifest(text, SizeofResource(module, resource));
    FreeLibrary(module);
    EXPECT_NE(manifest.find("<longPathAware"), std::string::npos) << manifest;
    EXPECT_NE(manifest.find(">true</longPathAware>"), std::string::npos) << manifest;
}

// The setup as a Windows user starts it: from a folder or an installer the
// file dialogs name with a drive letter, '\' separators and the system's own
// letter case, in folders whose names are outside ASCII and outside the ANSI
// code page; the bundle and the user folder lie there too. In the folder one
// more game file makes a path longer than 260 characters in the user folder.
// The folders may also be written \\?\..., the usual way past that limit,
// which the system takes as it stands: only '\' separates there.
TEST(WindowsLauncher, HeadlessSetupFromWindowsSpellingsOfNonAsciiFolders)
{
    const struct {
        const char *name;
        bool installer;
        const char *prefix;  // before the drive letter, in the environment and on the command line
    } cases[] = {{"folder", false, ""}, {"installer", true, ""}, {"folder, all written \\\\?\\", false, "\\\\?\\"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        const std::string long_name = "Extras/" + std::string(240, 'L') + ".dat";
        if (!c.installer) {
            write_file(s.store + "/RALLOX/app/" + long_name, "a long name");
            std::ofstream(manifest_path(s.bundle), std::ios::app)
                << sha256_hex("a long name") << "  " << long_name << "\n";
        }

        const std::string place = backslashed(s.tmp.path) + "\\Ралли Ω", given = c.prefix + place;
        ASSERT_TRUE(SDL_CreateDirectory(place.c_str())) << SDL_GetError();
        const std::string store = place + "\\Магазин", bundle = place + "\\Комплект", user = place + "\\Игрок";
        const std::string setup = place + "\\установка RALLOX.exe";
        ASSERT_TRUE(SDL_RenamePath(s.store.c_str(), store.c_str())) << SDL_GetError();
        ASSERT_TRUE(SDL_RenamePath(s.bundle.c_str(), bundle.c_str())) << SDL_GetError();
        ASSERT_TRUE(SDL_RenamePath((s.tmp / "setup_rallox.exe").c_str(), setup.c_str())) << SDL_GetError();
        // Spelled in other letter case than on disk, as a user may type it.
        std::string source = c.installer ? given + "\\УСТАНОВКА rallox.EXE" : given + "\\МАГАЗИН\\rallox\\";
        char &drive = source[SDL_strlen(c.prefix)];
        drive = static_cast<char>(SDL_tolower(drive));
        const std::map<std::string, std::string> env = {{"RALLOX_BUNDLE", given + "\\Комплект"},
                                                        {"RALLOX_USER", given + "\\Игрок"}};

        std::map<std::string, std::string> first_env = env;
        first_env.insert({{"RALLOX_STANDIN_GAME_LOG", s.game_log}, {"RALLOX_JOBS", "4"}});
        const RunResult r = run_program({LAUNCHER_PATH, "--setup-from", source}, first_env);

        EXPECT_EQ(r.exit_code, 0) << r.output;
        EXPECT_EQ(has_line(r.output, "Checking your copy of RALLOX: " + long_name), !c.installer) << r.output;
        EXPECT_EQ(last_line(r.output), "Built: RALLOX is ready");
        EXPECT_EQ(read_file(user + "/bin/VERSION"), kVersion);
        if (!c.installer) {
            EXPECT_EQ(read_file(user + "/game/" + long_name), "a long name");
        }
        EXPECT_TRUE(exists(user + "/game/.gog-checked"));
        EXPECT_FALSE(exists(user + "/build/unpack"));
        EXPECT_EQ(s.game_lines(true), "rallox\n");

        // Built again from the checked copy, over the game built before.
        const RunResult again = run_program({LAUNCHER_PATH, "--setup-from", "", "--no-launch"}, env);
        EXPECT_EQ(again.exit_code, 0) << again.output;
        EXPECT_EQ(last_line(again.output), "Built: RALLOX is ready");
    }
}

// Windows starts no program from a path of 260 characters or more, so a
// user folder of 245 or more could build a game that never starts: the
// setup fails at once, touching nothing but the lock. One of 244 builds a
// game that starts.
TEST(WindowsLauncher, UserFolderTooDeepToStartTheGameFromFailsAtOnce)
{
    for (const size_t length : {size_t{244}, size_t{250}}) {
        SCOPED_TRACE(length);
        Scene s;
        // Folders of up to 100 characters until the path has the length; a
        // folder takes its name and a separator, so none leaves one over.
        std::string user = backslashed(s.tmp.path);
        while (user.size() < length) {
            const size_t left = length - user.size();
            size_t part = std::min<size_t>(100, left - 1);
            if (left - 1 - part == 1)
                --part;
            user += "\\" + std::string(part, 'u');
        }
        ASSERT_EQ(user.size(), length);
        auto env = s.environment();
        env["RALLOX_USER"] = user;

        const RunResult r = run_program({LAUNCHER_PATH, "--setup-from", s.store}, env);

        if (length < 245) {
            EXPECT_EQ(r.exit_code, 0) << r.output;
            EXPECT_EQ(s.game_lines(true), "rallox\n");
            continue;
        }
        expect_failure(r, s, "Could not start the game: path too long: " + user + "/bin/rallox.exe");
        EXPECT_EQ(lines_of(r.output).size(), 2u) << r.output;
        std::vector<std::string> entries;
        for (const auto &[name, kind] : tree_entries(user))
            entries.push_back(name);
        EXPECT_EQ(entries, std::vector<std::string>{"launcher.lock"});
    }
}

// Started without a console (by a service, a scheduled task, or a tool that
// starts it detached) and with its standard error sent to a file, the
// headless run writes its log there all the same: every status line, then
// the failure. SDL's process start has no detached start, so the test makes
// this one itself.
TEST(WindowsLauncher, HeadlessLogReachesAFileWithoutAConsole)
{
    Scene s;
    ASSERT_TRUE(SDL_RemovePath((s.bundle + "/translate.exe").c_str()));
    const std::string log = s.tmp / "launcher.log";
    // The launcher inherits this process's own environment; the A functions
    // take UTF-8 here (the test program's code page).
    for (const auto &[name, value] : s.environment())
        SetEnvironmentVariableA(name.c_str(), value.empty() ? nullptr : value.c_str());

    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE file = CreateFileA(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdError = file;
    std::string command = "\"" + std::string(LAUNCHER_PATH) + "\" --setup-from \"" + s.store + "\"";
    PROCESS_INFORMATION launcher = {};
    const bool started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr,
                                        nullptr, &startup, &launcher);
    CloseHandle(file);
    ASSERT_TRUE(started) << GetLastError();
    const bool ended = WaitForSingleObject(launcher.hProcess, 120000) == WAIT_OBJECT_0;
    DWORD exit_code = 0;
    GetExitCodeProcess(launcher.hProcess, &exit_code);
    if (!ended)
        TerminateProcess(launcher.hProcess, 1);
    CloseHandle(launcher.hThread);
    CloseHandle(launcher.hProcess);
    ASSERT_TRUE(ended);

    const RunResult r = {static_cast<int>(exit_code), read_file(log)};
    EXPECT_TRUE(has_line(r.output, "Checking your copy of RALLOX: Game.exe")) << r.output;
    EXPECT_TRUE(has_line(r.output, "Translating the game: Game.exe to C, on this computer (a few seconds)"))
        << r.output;
    expect_failure(r, s, "Translating failed: cannot start ");
}

// The launcher's children belong to it: killed in the middle of the
// compilation, it takes its compilers and their children along, and a later
// run builds from the copy it had checked.
TEST(WindowsLauncher, KilledLauncherEndsItsCompilersAndTheNextRunResumes)
{
    Scene s;
    const std::string held = s.tmp / "held", gate = s.tmp / "gate";
    auto env = s.environment();
    env["RALLOX_STANDIN_ZIG_HELD"] = held;
    env["RALLOX_STANDIN_ZIG_GATE"] = gate;

    SDL_Process *launcher = start_program({LAUNCHER_PATH, "--setup-from", s.store}, env);
    ASSERT_NE(launcher, nullptr) << SDL_GetError();
    // Four compilers (RALLOX_JOBS) and their children are held at the gate.
    std::vector<DWORD> pids;
    wait_until([&] { return (pids = held_pids(held)).size() == 8; }, 60000);
    ASSERT_EQ(pids.size(), 8u);
    std::vector<HANDLE> compilers;
    for (DWORD pid : pids) {
        compilers.push_back(OpenProcess(SYNCHRONIZE, FALSE, pid));
        ASSERT_NE(compilers.back(), nullptr) << "compiler " << pid << " is gone already";
    }

    SDL_KillProcess(launcher, true);
    finish_program(launcher);
    // Held for up to 120 s, a compiler ends within this bound only with the launcher.
    for (HANDLE compiler : compilers) {
        EXPECT_EQ(WaitForSingleObject(compiler, 30000), WAIT_OBJECT_0);
        CloseHandle(compiler);
    }
    write_file(gate, "");
    EXPECT_FALSE(exists(s.user + "/bin/VERSION"));
    EXPECT_TRUE(exists(s.user + "/game/.gog-checked"));

    const RunResult r = s.launch({"--setup-from", ""});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_FALSE(has_line(r.output, "Checking your copy of RALLOX: Game.exe"));
    EXPECT_EQ(read_file(s.user + "/bin/VERSION"), kVersion);
    EXPECT_EQ(s.game_lines(true), "rallox\n");
}

// Closing the window while the build compiles ends the compilers the job
// started (a forced kill on Windows ends one process, not its children) and
// then the launcher, whose job object ends the compilers' children: nothing
// runs on, and the user folder no longer changes. The test program plays the
// launcher in a process of its own (quit_during_the_held_compile).
TEST(WindowsLauncher, QuitDuringAHeldCompileLeavesNothingRunning)
{
    if (SDL_getenv("RALLOX_TEST_SOURCE"))
        quit_during_the_held_compile();
    Scene s;
    const std::string held = s.tmp / "held";
    auto env = s.environment();
    env["RALLOX_TEST_SOURCE"] = s.store;
    env["RALLOX_JOBS"] = "2";
    env["RALLOX_STANDIN_ZIG_HELD"] = held;
    env["RALLOX_STANDIN_ZIG_GATE"] = s.tmp / "gate";

    // Its end is the process's, not its output's, which a survivor could hold.
    SDL_Process *role = start_program(this_test_command(), env);
    ASSERT_NE(role, nullptr) << SDL_GetError();
    int exit_code = -1;
    const bool ended = wait_for_exit(role, 120000, &exit_code);
    if (!ended)
        SDL_KillProcess(role, true);
    const bool nothing_left = wait_until([&] { return processes_mentioning(s.tmp.path).empty(); }, 30000);
    const auto files = hash_tree(s.user);
    write_file(s.tmp / "gate", "");  // a compiler still held would go on now
    EXPECT_TRUE(kill_processes_mentioning(s.tmp.path));
    SDL_DestroyProcess(role);

    ASSERT_TRUE(ended);
    EXPECT_EQ(exit_code, 0) << "2: the job had ended; 3: the compilers were not held";
    EXPECT_EQ(held_pids(held).size(), 4u) << "two compilers and their children held";
    EXPECT_TRUE(nothing_left);
    EXPECT_EQ(hash_tree(s.user), files);
    EXPECT_FALSE(exists(s.user + "/bin/VERSION"));
}

// Without a current build the window opens; the start screen's picture shows
// its loop running, and nothing else is started.
TEST(WindowsLauncher, WindowOpensWhenNoBuildIsCurrentOrSetupIsAsked)
{
    struct Case {
        const char *name;
        const char *stamp;  // bin/VERSION, or null
        std::vector<std::string> args;
    } cases[] = {
        {"no build", nullptr, {}},
        {"stale stamp", "RALLOX 0.9", {}},
        {"--setup with a current build", "RALLOX 1.0", {"--setup"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        write_file(tmp / "bundle/VERSION", "RALLOX 1.0\r\n");
        if (c.stamp) {
            write_file(tmp / "user/bin/VERSION", c.stamp);
            write_file(tmp / "user/bin/rallox.exe", read_file(TOOL_ARG_RECORDER));
        }
        std::vector<std::string> command = {LAUNCHER_PATH};
        command.insert(command.end(), c.args.begin(), c.args.end());
        const RunResult r = run_program(command, {{"RALLOX_BUNDLE", tmp / "bundle"},
                                                  {"RALLOX_USER", tmp / "user"},
                                                  {"RALLOX_TEST_ARGS_FILE", tmp / "args"},
                                                  {"SDL_VIDEODRIVER", "offscreen"},
                                                  {"SDL_RENDER_DRIVER", "software"},
                                                  {"RALLOX_LAUNCHER_SHOT", tmp / "shot"}});
        EXPECT_EQ(r.exit_code, 0) << r.output;
        EXPECT_TRUE(exists(tmp / "shot-0.bmp"));
        EXPECT_FALSE(exists(tmp / "args")) << "the game was started";
    }
}

TEST(WindowsLauncher, UnknownVideoDriverEndsStartUp)
{
    TempDir tmp;
    write_file(tmp / "bundle/VERSION", "RALLOX 1.0\n");
    const RunResult r = run_program(
        {LAUNCHER_PATH},
        {{"RALLOX_BUNDLE", tmp / "bundle"}, {"RALLOX_USER", tmp / "user"}, {"SDL_VIDEODRIVER", "nonexistent"}});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.output.rfind("SDL: ", 0), 0u) << r.output;
}

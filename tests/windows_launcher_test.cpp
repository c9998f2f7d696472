// The built launcher as a Windows program: its image, the headless setup
// from folders spelled the Windows way, its children's end with its own, and
// the window's start-up.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game_copy_fixture.h"
#include "headless_scene.h"
#include "recorded_args.h"
#include "test_support.h"

namespace {

std::string backslashed(std::string path)
{
    for (char &c : path)
        if (c == '/')
            c = '\\';
    return path;
}

// Existence through SDL, which takes UTF-8 (std::filesystem here does not).
bool exists_utf8(const std::string &path) { return SDL_GetPathInfo(path.c_str(), nullptr); }

template <typename T>
T read_at(const std::string &bytes, size_t offset)
{
    T value{};
    if (offset + sizeof value <= bytes.size())
        std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

} // namespace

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
TEST(WindowsLauncher, HeadlessSetupFromWindowsSpellingsOfNonAsciiFolders)
{
    for (const bool installer : {false, true}) {
        SCOPED_TRACE(installer ? "installer" : "folder");
        Scene s;
        const std::string long_name = "Extras/" + std::string(240, 'L') + ".dat";
        if (!installer) {
            write_file(s.store + "/RALLOX/app/" + long_name, "a long name");
            std::ofstream(manifest_path(s.bundle), std::ios::app) << sha256_hex("a long name") << "  " << long_name << "\n";
        }

        const std::string place = backslashed(s.tmp.path) + "\\Ралли Ω";
        ASSERT_TRUE(SDL_CreateDirectory(place.c_str())) << SDL_GetError();
        const std::string store = place + "\\Магазин", bundle = place + "\\Комплект", user = place + "\\Игрок";
        const std::string setup = place + "\\установка RALLOX.exe";
        ASSERT_TRUE(SDL_RenamePath(s.store.c_str(), store.c_str())) << SDL_GetError();
        ASSERT_TRUE(SDL_RenamePath(s.bundle.c_str(), bundle.c_str())) << SDL_GetError();
        ASSERT_TRUE(SDL_RenamePath((s.tmp / "setup_rallox.exe").c_str(), setup.c_str())) << SDL_GetError();
        // Spelled in other letter case than on disk, as a user may type it.
        std::string source = installer ? place + "\\УСТАНОВКА rallox.EXE" : place + "\\МАГАЗИН\\rallox\\";
        source[0] = static_cast<char>(SDL_tolower(source[0]));

        const RunResult r = run_program({LAUNCHER_PATH, "--setup-from", source},
                                        {{"RALLOX_BUNDLE", bundle},
                                         {"RALLOX_USER", user},
                                         {"RALLOX_STANDIN_GAME_LOG", s.game_log},
                                         {"RALLOX_JOBS", "4"}});

        EXPECT_EQ(r.exit_code, 0) << r.output;
        EXPECT_EQ(has_line(r.output, "Checking your copy of RALLOX: " + long_name), !installer) << r.output;
        EXPECT_EQ(last_line(r.output), "Built: RALLOX is ready");
        EXPECT_EQ(read_file(user + "/bin/VERSION"), kVersion);
        if (!installer) {
            EXPECT_EQ(read_file(user + "/game/" + long_name), "a long name");
        }
        EXPECT_TRUE(exists_utf8(user + "/game/.gog-checked"));
        EXPECT_FALSE(exists_utf8(user + "/build/unpack"));
        EXPECT_EQ(s.game_lines(true), "rallox\n");

        // Built again from the checked copy, over the game built before.
        const RunResult again = run_program({LAUNCHER_PATH, "--setup-from", "", "--no-launch"},
                                            {{"RALLOX_BUNDLE", bundle}, {"RALLOX_USER", user}});
        EXPECT_EQ(again.exit_code, 0) << again.output;
        EXPECT_EQ(last_line(again.output), "Built: RALLOX is ready");
    }
}

// The launcher's children belong to it: killed in the middle of the
// compilation, it takes its compilers along, and a later run builds from
// the copy it had checked.
TEST(WindowsLauncher, KilledLauncherEndsItsCompilersAndTheNextRunResumes)
{
    Scene s;
    const std::string held = s.tmp / "held", gate = s.tmp / "gate";
    auto env = s.environment();
    env["RALLOX_STANDIN_ZIG_HELD"] = held;
    env["RALLOX_STANDIN_ZIG_GATE"] = gate;

    SDL_Process *launcher = start_program({LAUNCHER_PATH, "--setup-from", s.store}, env);
    ASSERT_NE(launcher, nullptr) << SDL_GetError();
    // Four compilers (RALLOX_JOBS) are held at the gate.
    std::vector<DWORD> pids;
    for (const Uint64 deadline = SDL_GetTicks() + 60000; pids.size() < 4 && SDL_GetTicks() < deadline; SDL_Delay(10)) {
        pids.clear();
        std::istringstream lines(read_file(held));
        for (DWORD pid; lines >> pid;)
            pids.push_back(pid);
    }
    ASSERT_EQ(pids.size(), 4u);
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

// The game runs on after the launcher, and must not take the launcher's
// streams with it: whoever reads the launcher's output would wait for the
// game's end. The stand-in game is held at its gate (up to 30 s) meanwhile.
TEST(WindowsLauncher, GameStartedAtOnceHoldsNoneOfTheLaunchersStreams)
{
    TempDir tmp;
    write_file(tmp / "bundle/VERSION", "RALLOX 1.0\n");
    write_file(tmp / "user/bin/VERSION", "RALLOX 1.0");
    write_file(tmp / "user/bin/rallox.exe", read_file(TOOL_ARG_RECORDER));
    SDL_Process *launcher = start_program({LAUNCHER_PATH, "--windowed"}, {{"RALLOX_BUNDLE", tmp / "bundle"},
                                                                          {"RALLOX_USER", tmp / "user"},
                                                                          {"RALLOX_TEST_ARGS_FILE", tmp / "args"},
                                                                          {"RALLOX_TEST_GATE", tmp / "gate"}});
    ASSERT_NE(launcher, nullptr) << SDL_GetError();
    int exit_code = -1;
    ASSERT_TRUE(wait_for_exit(launcher, 20000, &exit_code));
    EXPECT_EQ(exit_code, 0);

    // The output ends when its last writer is gone.
    SDL_IOStream *output = SDL_GetProcessOutput(launcher);
    bool ended = false;
    for (const Uint64 deadline = SDL_GetTicks() + 20000; !ended && SDL_GetTicks() < deadline; SDL_Delay(10)) {
        char buffer[256];
        while (SDL_ReadIO(output, buffer, sizeof buffer) > 0) {
        }
        ended = SDL_GetIOStatus(output) == SDL_IO_STATUS_EOF;
    }
    EXPECT_TRUE(ended) << "the launcher's output stayed open while the game ran";
    write_file(tmp / "gate", "");
    finish_program(launcher);
    ASSERT_TRUE(wait_for_file(tmp / "args", 20000)) << "the game was not started";
    EXPECT_EQ(recorded_args(tmp / "args"), (std::vector<std::string>{tmp / "user/bin/rallox.exe", "--windowed"}));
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
    const RunResult r = run_program({LAUNCHER_PATH}, {{"RALLOX_BUNDLE", tmp / "bundle"},
                                                       {"RALLOX_USER", tmp / "user"},
                                                       {"SDL_VIDEODRIVER", "nonexistent"}});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.output.rfind("SDL: ", 0), 0u) << r.output;
}

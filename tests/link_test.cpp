#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "build_stage_support.h"
#include "compile.h"
#include "game_start.h"
#include "link.h"
#include "platform.h"
#include "process_runner.h"
#include "recorded_args.h"
#include "roots.h"
#include "stamps.h"
#include "status.h"
#include "translate.h"

namespace {

void set_units(const BuildFolders &folders, const std::vector<std::string> &objects)
{
    unit_count = static_cast<int>(objects.size());
    for (int i = 0; i < unit_count; ++i)
        SDL_strlcpy(object_paths[i], folders.obj(objects[i]).c_str(), sizeof object_paths[i]);
}

}  // namespace

TEST(LinkGame, PassesTheExactLinkerCommandLine)
{
    const struct {
        std::vector<std::string> objects;
        bool ngx;       // lib/nvsdk_ngx_d.lib present (as a folder)
        bool freetype;  // lib/libfreetype.a present
    } cases[] = {
        {{"table.o", "stubs.o"}, false, false},
        {{"code_000.o", "code_001.o", "table.o", "stubs.o"}, true, true},
    };
    for (const auto &c : cases) {
        BuildFolders folders;
        set_units(folders, c.objects);
        if (c.ngx)
            std::filesystem::create_directories(folders.bundle + "/lib/nvsdk_ngx_d.lib");
        if (c.freetype)
            write_file(folders.bundle + "/lib/libfreetype.a", "");

        link_game();  // objects are missing, so the link itself fails; the command line is what counts

        std::vector<std::string> expected = {
            folders.bundle + "/zig/zig.exe", "c++", "-target", "x86_64-windows-gnu", "-o",
            folders.user + "/bin/rallox.exe"};
        for (const std::string &object : c.objects)
            expected.push_back(folders.obj(object));
        for (const std::string &arg : std::vector<std::string>{
                 "-Wl,--whole-archive", folders.bundle + "/lib/libruntime.a", "-Wl,--no-whole-archive",
                 folders.bundle + "/lib/libSDL3.a", "-L", folders.bundle + "/lib"})
            expected.push_back(arg);
        if (c.ngx)
            expected.push_back(folders.bundle + "/lib/nvsdk_ngx_d.lib");
        if (c.freetype)
            expected.push_back("-lfreetype");
        for (const char *arg : {"-lvulkan-1", "-lz", "-liconv", "-luser32", "-lgdi32", "-lwinmm", "-limm32", "-lole32",
                                "-loleaut32", "-lversion", "-luuid", "-ladvapi32", "-lsetupapi", "-lshell32",
                                "-ldinput8", "-lpthread", "-static", "-Wl,--stack,8388608", "-mwindows"})
            expected.push_back(arg);

        const auto calls = zig_calls(folders);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0], expected);
    }
}

namespace {

const std::string kEarlierStamp = "RALLOX 1.0";

// What the user folder's bin holds before a link.
enum class Earlier {
    none,
    whole_build,         // a program and its stamp
    left_by_killed_link  // set aside whole by a link that was killed: no stamp in place, a cut program
};

void make_earlier(const BuildFolders &folders, Earlier earlier)
{
    const std::string bin = folders.user + "/bin";
    switch (earlier) {
    case Earlier::none:
        break;
    case Earlier::whole_build:
        std::filesystem::copy_file(TOOL_ARG_RECORDER, bin + "/rallox.exe");
        write_file(bin + "/VERSION", kEarlierStamp);
        break;
    case Earlier::left_by_killed_link:
        std::filesystem::copy_file(TOOL_ARG_RECORDER, bin + "/rallox.exe.earlier");
        write_file(bin + "/VERSION.earlier", kEarlierStamp);
        write_file(bin + "/rallox.exe", "MZ partial link output");
        break;
    }
}

// After a failed link: either no stamp at all, or the earlier program byte
// for byte beside its stamp, and it starts.
void expect_earlier_build_back(const BuildFolders &folders, Earlier earlier)
{
    const std::string bin = folders.user + "/bin";
    EXPECT_FALSE(exists(bin + "/rallox.exe.earlier"));
    EXPECT_FALSE(exists(bin + "/VERSION.earlier"));
    if (earlier == Earlier::none) {
        EXPECT_FALSE(exists(bin + "/rallox.exe")) << "what the linker left stayed";
        EXPECT_FALSE(exists(bin + "/VERSION"));
        return;
    }
    EXPECT_EQ(read_file(bin + "/VERSION"), kEarlierStamp);
    ASSERT_EQ(read_file(bin + "/rallox.exe"), read_file(TOOL_ARG_RECORDER)) << "not the earlier program";
    const std::string record = folders.tmp / "started";
    ScopedEnv record_env("RALLOX_TEST_ARGS_FILE", record);
    char launcher[] = "rallox-launcher";
    char *argv[] = {launcher, nullptr};
    EXPECT_TRUE(start_built_game(1, argv)) << SDL_GetError();
    EXPECT_TRUE(wait_for_record(record, 60000)) << "the earlier program did not start";
}

}  // namespace

// A linker that fails in any way may have written part of bin/rallox.exe.
// The earlier program and stamp were set aside by renames (never rewritten,
// so a full disk can't lose them) and come back whole; what the linker left
// goes. Set-asides a killed link left behind are that earlier build.
TEST(LinkGame, FailedLinkOfAnyKindLeavesTheEarlierBuildWholeOrNoStamp)
{
    struct Mode {
        const char *name;
        const char *knob;  // RALLOX_STANDIN_ZIG_LINK; null: the toolchain's own failure
        bool remove_toolchain;
        std::string detail_part;  // found in error_detail
    };
#ifdef _WIN32
    const std::string killed_end = "exit code 0xC0000005";
#else
    const std::string killed_end = "ended by signal 9 (Killed)";
#endif
    const Mode modes[] = {
        {"killed after writing part of its output", "killed", false, killed_end},
        {"fails with an exit code", "fails", false, "ld.lld: error: out of memory"},
        {"cannot start", nullptr, true, "cannot start "},
        {"objects missing", nullptr, false, ""},
    };
    for (const Mode &mode : modes) {
        for (const Earlier earlier : {Earlier::none, Earlier::whole_build, Earlier::left_by_killed_link}) {
            SCOPED_TRACE(std::string(mode.name) + ", earlier build " + std::to_string(static_cast<int>(earlier)));
            BuildFolders folders;
            set_units(folders, {"table.o", "stubs.o"});  // never compiled
            make_earlier(folders, earlier);
            ScopedEnv knob("RALLOX_STANDIN_ZIG_LINK", mode.knob ? mode.knob : "");
            if (mode.remove_toolchain)
                SDL_RemovePath((folders.bundle + "/zig/zig.exe").c_str());

            EXPECT_EQ(link_game(), 0);

            EXPECT_EQ(std::string(status.title), "Linking failed");
            EXPECT_EQ(std::string(status.detail), std::string(error_detail).substr(0, 1023));
            EXPECT_FALSE(std::string(error_detail).empty());
            EXPECT_NE(std::string(error_detail).find(mode.detail_part), std::string::npos) << error_detail;
            expect_earlier_build_back(folders, earlier);
            // A linker that started is in the log; one that could not start is not.
            EXPECT_EQ(read_file(folders.user + "/setup.log").find("c++ -target") != std::string::npos,
                      !mode.remove_toolchain);
        }
    }
}

// While the linker runs, nothing vouches for bin/rallox.exe: a launcher
// killed then leaves no stamp. The stand-in linker waits at its gate with
// its output begun, as long as the test looks.
TEST(LinkGame, NoStampWhileTheLinkerRunsAndTheEarlierBuildGoesOnlyAfterASuccess)
{
    for (const bool objects_built : {false, true}) {
        SCOPED_TRACE(objects_built ? "link succeeds" : "link fails");
        BuildFolders folders;
        make_earlier(folders, Earlier::whole_build);
        // A read-only earlier program is still dropped after a good link.
        std::filesystem::permissions(folders.user + "/bin/rallox.exe", std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::remove);
        if (objects_built) {
            write_file(folders.user + "/game/Game.exe", "MZ");
            write_file(folders.bundle + "/builds/gog_1_0.py", "UNITS = 0\n");
            ASSERT_EQ(translate_game(), 1) << error_detail;
            ASSERT_EQ(compile_units(), 1) << error_detail;
        } else {
            set_units(folders, {"table.o", "stubs.o"});  // never compiled
        }
        const std::string gate = folders.tmp / "link-gate";
        ScopedEnv gate_env("RALLOX_STANDIN_ZIG_LINK_GATE", gate);

        std::atomic<int> result{-1};
        SDL_Thread *linking = start_stage_thread(link_game, &result);
        ASSERT_NE(linking, nullptr) << SDL_GetError();
        const bool held = wait_for_file(gate + ".waiting", 60000);
        const bool stamp_while_linking = exists(folders.user + "/bin/VERSION");
        const std::string program_while_linking = read_file(folders.user + "/bin/rallox.exe");
        write_file(gate, "");
        SDL_WaitThread(linking, nullptr);

        EXPECT_TRUE(held);
        EXPECT_FALSE(stamp_while_linking);
        EXPECT_EQ(program_while_linking, "MZ partial link output") << "the linker did not write a new file";
        EXPECT_EQ(result.load(), objects_built ? 1 : 0) << status.title << ": " << error_detail;
        if (objects_built) {
            EXPECT_EQ(read_file(folders.user + "/bin/VERSION"), "<missing>");  // the job stamps after the helper files
            EXPECT_NE(read_file(folders.user + "/bin/rallox.exe"), read_file(TOOL_ARG_RECORDER));
            EXPECT_FALSE(exists(folders.user + "/bin/rallox.exe.earlier"));
            EXPECT_FALSE(exists(folders.user + "/bin/VERSION.earlier"));
        } else {
            expect_earlier_build_back(folders, Earlier::whole_build);
        }
    }
}

TEST(CopyHelperFiles, CopiesRegularFilesReplacingOldOnesAndSkipsFolders)
{
    BuildFolders folders;
    std::filesystem::remove_all(folders.bundle + "/bin");
    write_file(folders.bundle + "/bin/helper.dll", "new helper");
    write_file(folders.bundle + "/bin/data.txt", "data");
    write_file(folders.bundle + "/bin/sub/inner.txt", "inner");
    write_file(folders.user + "/bin/helper.dll", "old helper, longer than the new one");
    write_file(folders.user + "/bin/saved.cfg", "mine");

    EXPECT_EQ(copy_helper_files(), 1);

    EXPECT_EQ(read_file(folders.user + "/bin/helper.dll"), "new helper");
    EXPECT_EQ(read_file(folders.user + "/bin/data.txt"), "data");
    EXPECT_EQ(read_file(folders.user + "/bin/saved.cfg"), "mine");
    EXPECT_FALSE(exists(folders.user + "/bin/sub"));
}

TEST(CopyHelperFiles, MissingBundleBinIsNoFailure)
{
    BuildFolders folders;
    std::filesystem::remove_all(folders.bundle + "/bin");
    EXPECT_EQ(copy_helper_files(), 1);
}

TEST(CopyHelperFiles, FailedCopyStopsWithThePlatformError)
{
    BuildFolders folders;
    std::filesystem::remove_all(folders.bundle + "/bin");
    write_file(folders.bundle + "/bin/helper.dll", "helper");
    // A folder where the file should go cannot be written over.
    std::filesystem::create_directories(folders.user + "/bin/helper.dll");

    EXPECT_EQ(copy_helper_files(), 0);

    EXPECT_EQ(std::string(status.title), "Could not copy the game's helper files");
    EXPECT_STRNE(status.detail, "");
}

TEST(WriteVersionStamp, WritesExactlyTheVersionLine)
{
    const std::string long_line(127, 'v');
    for (const std::string &line : {std::string("unknown"), long_line, std::string("")}) {
        TempDir tmp;
        SDL_strlcpy(version_line, line.c_str(), sizeof version_line);
        const std::string stamp = tmp / "VERSION";
        write_file(stamp, "an older and longer stamp\n");

        EXPECT_TRUE(write_version_stamp(stamp.c_str()));
        EXPECT_EQ(read_file(stamp), line);
    }
}

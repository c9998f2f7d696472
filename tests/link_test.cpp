#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "build_stage_support.h"
#include "compile.h"
#include "link.h"
#include "platform.h"
#include "process_runner.h"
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

// The earlier stamp is set aside by a rename and renamed back, never written
// again, so a disk that filled up during the link can't lose it. One that a
// link cut short left aside vouches for nothing and never comes back.
TEST(LinkGame, FailedLinkReportsAndKeepsAnEarlierStamp)
{
    const struct {
        bool remove_toolchain;
        std::string detail_start;
        bool earlier_stamp;
    } cases[] = {{false, "", true}, {true, "cannot start ", true}, {false, "", false}};
    for (const auto &c : cases) {
        BuildFolders folders;
        set_units(folders, {"table.o", "stubs.o"});  // never compiled
        const std::string stamp = folders.user + "/bin/VERSION", second_name = folders.tmp / "stamp-link";
        if (c.earlier_stamp) {
            write_file(stamp, "RALLOX 1.0");
            std::filesystem::create_hard_link(stamp, second_name);
        }
        write_file(folders.user + "/bin/VERSION.earlier", "RALLOX 0.9, left by a link cut short");
        if (c.remove_toolchain)
            SDL_RemovePath((folders.bundle + "/zig/zig.exe").c_str());

        EXPECT_EQ(link_game(), 0);

        EXPECT_EQ(std::string(status.title), "Linking failed");
        EXPECT_EQ(std::string(status.detail), std::string(error_detail).substr(0, 1023));
        EXPECT_FALSE(std::string(error_detail).empty());
        EXPECT_EQ(std::string(error_detail).rfind(c.detail_start, 0), 0u) << error_detail;
        EXPECT_EQ(read_file(stamp), c.earlier_stamp ? "RALLOX 1.0" : "<missing>");
        if (c.earlier_stamp) {
            EXPECT_TRUE(same_file(stamp.c_str(), second_name.c_str())) << "the stamp was written again";
        }
        EXPECT_FALSE(exists(folders.user + "/bin/VERSION.earlier"));
        // A linker that started is in the log; one that could not start is not.
        EXPECT_EQ(read_file(folders.user + "/setup.log").find("c++ -target") != std::string::npos, !c.remove_toolchain);
    }
}

// A launcher killed while the linker writes bin/rallox.exe must leave no
// stamp vouching for it. The stand-in linker waits at its gate with the
// game's file begun, as long as the test looks.
TEST(LinkGame, NoStampWhileTheLinkerRunsAndTheEarlierOneBackOnlyAfterAFailure)
{
    for (const bool objects_built : {false, true}) {
        SCOPED_TRACE(objects_built ? "link succeeds" : "link fails");
        BuildFolders folders;
        write_file(folders.user + "/bin/VERSION", "RALLOX 0.9");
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
        write_file(gate, "");
        SDL_WaitThread(linking, nullptr);

        EXPECT_TRUE(held);
        EXPECT_FALSE(stamp_while_linking);
        EXPECT_EQ(result.load(), objects_built ? 1 : 0) << status.title << ": " << error_detail;
        EXPECT_EQ(read_file(folders.user + "/bin/VERSION"), objects_built ? "<missing>" : "RALLOX 0.9");
        EXPECT_FALSE(exists(folders.user + "/bin/VERSION.earlier"));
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

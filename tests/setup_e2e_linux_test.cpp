// End to end on Linux's own ground: the host's innoextract and a user folder
// on a tmpfs that fills up.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "headless_scene.h"
#include "test_support.h"

namespace fs = std::filesystem;

TEST(HeadlessSetup, TextFileRefusedByTheRealUnpacker)
{
    // A text file is taken for an installer; the real unpacker refuses it.
    Scene real;
    fs::remove(real.bundle + "/innoextract.exe");
    fs::create_symlink("/usr/bin/innoextract", real.bundle + "/innoextract.exe");
    write_file(real.tmp / "notes.txt", "not an installer\n");
    RunResult r = real.launch({"--setup-from", real.tmp / "notes.txt"});
    expect_failure(r, real, "Could not unpack the installer: ");
    EXPECT_NE(read_file(real.user + "/setup.log").find("$ " + real.bundle + "/innoextract.exe -s -I app -d "),
              std::string::npos);
    EXPECT_FALSE(exists(real.user + "/build/unpack"));
}

TEST(HeadlessSetup, UserFolderThatFillsUpDuringTheCopy)
{
    Scene s;
    fs::create_directories(s.user);
    if (mount("tmpfs", s.user.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "mounting a small tmpfs is not permitted here: " << strerror(errno);
    const auto store_before = hash_tree(s.store);

    RunResult r = s.launch({"--setup-from", s.store});
    umount2(s.user.c_str(), MNT_DETACH);

    expect_failure(r, s, "Could not copy the game's files: ");
    EXPECT_NE(last_line(r.output).find("No space left on device"), std::string::npos) << r.output;
    EXPECT_EQ(hash_tree(s.store), store_before);
}

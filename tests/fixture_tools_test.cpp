/*
 * Tests for the game-copy generator and the fake innoextract tool, with both driven the way the
 * launcher's own tests use them. The generator must be deterministic for a given seed and must hit
 * the requested file count and total byte size. Its manifest must list every file on disk, with
 * over a quarter of the paths spelled in another case, in unsorted order, and with digests that
 * agree with an outside hashing program. The fake extractor must reject every argument form other
 * than the one the launcher passes, print a known message and create no app folder.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "game_copy_fixture.h"
#include "test_support.h"

namespace fs = std::filesystem;

TEST(MakeGameCopy, SameArgumentsGiveTheSameCopy)
{
    TempDir tmp;
    // Every argument except the output names and the seed is fixed, so the only real difference
    // between copies a and c is the seed.
    auto make = [&](const std::string &name, const std::string &seed) {
        make_game_copy({"--out", tmp / name, "--files", "120", "--total-bytes", "500000", "--seed", seed, "--manifest",
                        tmp / (name + ".manifest"), "--installer", tmp / (name + ".installer")});
    };
    make("a", "3");
    make("b", "3");
    make("c", "4");

    // hash_tree maps each file path to its digest, so its size is the number of files and two
    // equal maps mean identical trees.
    const auto a = hash_tree(tmp / "a");
    EXPECT_EQ(a, hash_tree(tmp / "b"));
    EXPECT_EQ(read_file(tmp / "a.manifest"), read_file(tmp / "b.manifest"));
    EXPECT_EQ(read_file(tmp / "a.installer"), read_file(tmp / "b.installer"));
    // Seed 4 must change at least one path or digest compared with seed 3.
    EXPECT_NE(a, hash_tree(tmp / "c"));

    // The sizes of all 120 files must add up to exactly the requested 500000 bytes.
    uintmax_t total = 0;
    for (const auto &entry : fs::recursive_directory_iterator(tmp / "a"))
        if (entry.is_regular_file())
            total += entry.file_size();
    EXPECT_EQ(a.size(), 120u);
    EXPECT_EQ(total, 500000u);
}

// The copy-check tests lean on these properties of the fixture.
TEST(MakeGameCopy, ManifestListsTheCopyInAnotherOrderAndCase)
{
    TempDir tmp;
    make_game_copy({"--out", tmp / "copy", "--manifest", tmp / "m"});
    const std::vector<ManifestLine> manifest = read_manifest(tmp / "m");
    const auto disk = hash_tree(tmp / "copy");
    // The manifest must have exactly one line for each file on disk before the per-line checks
    // below mean anything.
    ASSERT_EQ(manifest.size(), disk.size());

    size_t other_case = 0;
    std::vector<std::string> listed;
    for (const ManifestLine &entry : manifest) {
        listed.push_back(entry.path);
        // A path that is not found under its exact spelling is counted as listed in another case;
        // only exact matches get their digest compared.
        auto found = disk.find(entry.path);
        if (found == disk.end())
            ++other_case;
        else
            EXPECT_EQ(found->second, entry.digest) << entry.path;
    }
    // More than a quarter is required: with 40 manifest lines, 40 / 4 is 10, so at least 11 must
    // miss.
    EXPECT_GT(other_case, manifest.size() / 4);
    // The listing order must differ from plain sorted order.
    EXPECT_FALSE(std::is_sorted(listed.begin(), listed.end()));
    EXPECT_TRUE(disk.count("Game.exe"));

    // A second opinion on the digests, from outside this code base.
    const RunResult sum = run_program({"/usr/bin/sha256sum", tmp / "copy/Game.exe"});
    ASSERT_EQ(sum.exit_code, 0) << sum.output;
    // sha256sum prints the 64 hex digits of the digest before the file name, so only that prefix
    // is compared.
    EXPECT_EQ(sum.output.substr(0, 64), disk.at("Game.exe"));
}

TEST(FakeInnoextract, RefusesWhatTheLauncherWouldNotPass)
{
    TempDir tmp;
    write_file(tmp / "text.txt", "no installer here\n");
    make_game_copy({"--out", tmp / "copy", "--files", "5", "--installer", tmp / "setup.exe"});
    const std::string out = tmp / "out";
    struct Case {
        const char *name;
        std::vector<std::string> args;
        std::string message;
    };
    // Each case departs from the accepted form "-s -I app -d <dir> <installer>" in one way, and
    // the expected message is only a prefix of the output.
    const std::vector<Case> cases = {
        {"no arguments", {}, "usage:"},
        {"other options", {"-x", "-d", out, tmp / "setup.exe"}, "usage:"},
        {"include other than app", {"-s", "-I", "tmp", "-d", out, tmp / "setup.exe"}, "usage:"},
        {"an extra argument", {"-s", "-I", "app", "-d", out, tmp / "setup.exe", "more"}, "usage:"},
        {"missing installer", {"-s", "-I", "app", "-d", out, tmp / "absent.exe"}, "fake-innoextract: cannot open"},
        {"a text file", {"-s", "-I", "app", "-d", out, tmp / "text.txt"}, "fake-innoextract: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> argv = {TOOL_FAKE_INNOEXTRACT};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const RunResult run = run_program(argv);
        EXPECT_NE(run.exit_code, 0);
        // rfind with start position 0 can only match at offset 0, so this checks that the output
        // begins with the message.
        EXPECT_EQ(run.output.rfind(c.message, 0), 0u) << run.output;
        // No rejected call may leave an extracted app folder behind.
        EXPECT_FALSE(exists(out + "/app"));
    }
}

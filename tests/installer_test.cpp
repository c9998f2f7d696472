/*
 * Tests unpack_installer, which runs the bundle's innoextract.exe on source_path into
 * user/build/unpack, looks for Game.exe, checks the unpacked copy against the bundle's manifest
 * and leaves it in user/game. Each test builds a copy and installer with make_game_copy and points
 * the roots at a temporary bundle and user folder through use_bundle. It then checks status,
 * setup.log, the unpack folder and the installer's bytes. Most tests copy the fake unpacker in as
 * innoextract.exe; the last one uses the system's innoextract when installed.
 */
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "copy_check.h"
#include "game_copy_fixture.h"
#include "installer.h"
#include "process_runner.h"
#include "roots.h"
#include "setup_job.h"
#include "status.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// A bundle with the generated copy's manifest (and, given an unpacker, that
// program as innoextract.exe), a user folder, and source_path on installer.
void use_bundle(const TempDir &tmp, const std::string &unpacker, const std::string &installer)
{
    fs::create_directories(tmp / "bundle");
    if (!unpacker.empty())
        fs::copy_file(unpacker, tmp / "bundle/innoextract.exe");
    use_roots(tmp / "bundle", tmp / "user");
    // unpacker_record reads source_path, so it must be built only after this call.
    SDL_strlcpy(source_path, installer.c_str(), sizeof source_path);
}

std::string unpack_dir(const TempDir &tmp) { return tmp / "user/build/unpack"; }

std::string unpacker_record(const TempDir &tmp)
{
    // The command line a run logs first in setup.log when an unpacker exists.
    return "$ " + tmp / "bundle/innoextract.exe" + " -s -I app -d " + unpack_dir(tmp) + " " + source_path + "\n";
}

}  // namespace

TEST(UnpackInstaller, OutcomesAlwaysRemoveTheUnpackFolder)
{
    enum class Source { installer, text_file };
    struct Case {
        const char *name;
        Source source;
        const char *exe_depth;
        bool unpacker_present;
        const char *manifest_seed;  // the seed whose copy the bundle's manifest lists
        int result;
        std::string title;
        std::string detail_prefix;
    };
    // Game.exe at depths 1 and 3 below app is found and depth 4 is not; a text file and a missing
    // unpacker fail to unpack; a manifest of another seed fails the check.
    const std::vector<Case> cases = {
        {"Game.exe right under app", Source::installer, "1", true, "7", 1, "Checking your copy of RALLOX", ""},
        {"Game.exe three levels down", Source::installer, "3", true, "7", 1, "Checking your copy of RALLOX", ""},
        {"Game.exe four levels down", Source::installer, "4", true, "7", 0, "This installer doesn't hold RALLOX",
         "no Game.exe in it"},
        {"not an installer", Source::text_file, "1", true, "7", 0, "Could not unpack the installer",
         "fake-innoextract: "},
        {"unpacker missing", Source::installer, "1", false, "7", 0, "Could not unpack the installer", "cannot start "},
        {"another release inside", Source::installer, "1", true, "8", 0, "This isn't the GOG copy of RALLOX", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        // The copy always comes from seed 7 while the listed copy comes from c.manifest_seed, so
        // seed 8 yields a manifest that doesn't match what the installer holds.
        make_game_copy({"--out", tmp / "copy", "--files", "50", "--seed", "7", "--installer", tmp / "setup_rallox.exe",
                        "--exe-depth", c.exe_depth});
        make_game_copy({"--out", tmp / "listed", "--files", "50", "--seed", c.manifest_seed, "--manifest",
                        manifest_path(tmp / "bundle")});
        write_file(tmp / "readme.txt", "just some text\n");
        const std::string installer = c.source == Source::installer ? tmp / "setup_rallox.exe" : tmp / "readme.txt";
        use_bundle(tmp, c.unpacker_present ? TOOL_FAKE_INNOEXTRACT : "", installer);
        // Hashed before the run to show the installer is only read, never changed.
        const std::string installer_digest = sha256_hex(read_file(installer));

        EXPECT_EQ(unpack_installer(), c.result) << status.title << ": " << status.detail;

        EXPECT_EQ(status.title, c.title);
        EXPECT_EQ(std::string(status.detail).rfind(c.detail_prefix, 0), 0u) << status.detail;
        // Every outcome, success or failure, must leave no unpack folder behind.
        EXPECT_FALSE(exists(unpack_dir(tmp)));
        EXPECT_EQ(sha256_hex(read_file(installer)), installer_digest);
        const std::string log = read_file(tmp / "user/setup.log");
        // Without an unpacker nothing is run, so no setup.log is written at all.
        if (c.unpacker_present)
            EXPECT_EQ(log.rfind(unpacker_record(tmp), 0), 0u) << log;
        else
            EXPECT_EQ(log, "<missing>");
        // On success user/game holds exactly the manifest's files with their digests, plus
        // .gog-checked, whose bytes have the digest of version_line.
        if (c.result == 1) {
            std::map<std::string, std::string> expected;
            for (const ManifestLine &entry : read_manifest(manifest_path(tmp / "bundle")))
                expected[entry.path] = entry.digest;
            expected[".gog-checked"] = sha256_hex(version_line);
            EXPECT_EQ(hash_tree(tmp / "user/game"), expected);
            EXPECT_EQ(status.progress, 1.0);
        }
    }
}

TEST(UnpackInstaller, MissingUnpackerNamesItsPath)
{
    TempDir tmp;
    write_file(tmp / "setup_rallox.exe", "whatever");
    // No unpacker is copied, so starting bundle/innoextract.exe fails and the detail must name
    // that path.
    use_bundle(tmp, "", tmp / "setup_rallox.exe");
    EXPECT_EQ(unpack_installer(), 0);
    const std::string prefix = "cannot start " + tmp / "bundle/innoextract.exe" + ": ";
    EXPECT_EQ(std::string(status.detail).rfind(prefix, 0), 0u) << status.detail;
    EXPECT_GT(SDL_strlen(status.detail), prefix.size());  // the platform's reason follows
    EXPECT_EQ(status.progress, -1.0);
}

// A complete copy left in the unpack folder by an earlier run must not stand
// in for an installer whose own Game.exe lies out of reach.
TEST(UnpackInstaller, ClearsLeftoversBeforeUnpacking)
{
    TempDir tmp;
    // A full copy matching the manifest already sits in the unpack folder, while the installer's
    // own Game.exe is four levels down, out of reach; success here could only come from the
    // leftover.
    make_game_copy({"--out", unpack_dir(tmp) + "/app", "--files", "20", "--manifest", manifest_path(tmp / "bundle")});
    make_game_copy(
        {"--out", tmp / "copy", "--files", "20", "--installer", tmp / "setup_rallox.exe", "--exe-depth", "4"});
    use_bundle(tmp, TOOL_FAKE_INNOEXTRACT, tmp / "setup_rallox.exe");

    EXPECT_EQ(unpack_installer(), 0);
    EXPECT_STREQ(status.title, "This installer doesn't hold RALLOX");
    EXPECT_FALSE(exists(tmp / "user/game"));
    EXPECT_FALSE(exists(unpack_dir(tmp)));
}

TEST(UnpackInstaller, RealInnoextractRejectsAFileThatIsNoInstaller)
{
    const char *innoextract = "/usr/bin/innoextract";
    if (!exists(innoextract))
        GTEST_SKIP() << "innoextract is not installed";
    TempDir tmp;
    write_file(tmp / "notes.txt", "this is no installer\n");
    use_bundle(tmp, innoextract, tmp / "notes.txt");

    EXPECT_EQ(unpack_installer(), 0);

    EXPECT_STREQ(status.title, "Could not unpack the installer");
    EXPECT_STRNE(status.detail, "");
    // The detail is the unpacker's own error text, equal to error_detail, and not the message for
    // a program that could not start.
    EXPECT_STREQ(status.detail, error_detail);
    EXPECT_EQ(std::string(status.detail).find("cannot start"), std::string::npos);
    const std::string log = read_file(tmp / "user/setup.log");
    // setup.log holds the command line followed directly by that detail.
    EXPECT_EQ(log.rfind(unpacker_record(tmp) + status.detail, 0), 0u) << log;
    // The real unpacker must not be logged as exiting with 0 on a file that is no installer.
    EXPECT_EQ(log.find("[exit 0]"), std::string::npos) << log;
    EXPECT_FALSE(exists(unpack_dir(tmp)));
}

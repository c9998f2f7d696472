#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <string>

#include "build_stage_support.h"
#include "process_runner.h"
#include "sha256.h"
#include "status.h"
#include "translate.h"

TEST(CheckTranslation, ComparesFuncsHeaderWithTheBundleDigest)
{
    const std::string header = "uint32_t f_000_000(uint32_t x);\n";
    TempDir scratch;
    write_file(scratch / "funcs.h", header);
    char digest[65] = "";
    ASSERT_EQ(sha256_file((scratch / "funcs.h").c_str(), digest), 1);
    // Upper-case copy of the digest. The case using it must fail, so the check compares the text
    // exactly.
    std::string upper = digest;
    for (char &c : upper)
        c = static_cast<char>(SDL_toupper(c));

    // write_expected and write_header choose which of the two files exist; result is what
    // check_translation must return.
    const struct {
        const char *name;
        bool write_expected;
        std::string expected;
        bool write_header;
        int result;
    } cases[] = {
        {"no digest file, no header", false, "", false, 1},
        {"right digest and a line end", true, std::string(digest) + "\r\nmore text\n", true, 1},
        {"upper case", true, upper, true, 0},
        {"empty", true, "", true, 0},
        {"short", true, std::string(digest).substr(0, 63), true, 0},
        {"header missing", true, digest, false, 0},
    };
    for (const auto &c : cases) {
        // A new BuildFolders each round, so every case starts from only the files it writes
        // itself.
        BuildFolders folders;
        if (c.write_expected)
            write_file(folders.bundle + "/FUNCS_SHA256", c.expected);
        if (c.write_header)
            write_file(folders.gen("funcs.h"), header);

        EXPECT_EQ(check_translation(), c.result) << c.name;
        // On success the title stays empty. Any mismatch sets the title and asks for a report: an
        // empty digest, 63 digits, upper case, or a digest without a header. Two inputs pass: no
        // files at all, and the right digest followed by a line end and more text.
        EXPECT_EQ(std::string(status.title), c.result ? "" : "The translation doesn't match this download") << c.name;
        if (!c.result) {
            EXPECT_EQ(std::string(status.detail), "please report it (setup.log in the user folder)");
        }
    }
}

// Two ways to fail. If the translator is gone, it cannot start. If it is present but there is no
// game/Game.exe, it reports "cannot read". Both must report through the status and must still
// leave the build and bin folders, which are removed first.
TEST(TranslateGame, FailureReportsTheTranslatorAndLeavesTheFolders)
{
    const struct {
        bool remove_translator;
        std::string detail_part;
    } cases[] = {{true, "cannot start "}, {false, "cannot read"}};
    for (const auto &c : cases) {
        BuildFolders folders;
        SDL_RemovePath((folders.user + "/build/gen").c_str());
        SDL_RemovePath((folders.user + "/build/obj").c_str());
        SDL_RemovePath((folders.user + "/bin").c_str());
        const std::string translator = folders.bundle + "/translate.exe";
        if (c.remove_translator)
            SDL_RemovePath(translator.c_str());
        // No game/Game.exe: the stand-in translator cannot read its input.

        EXPECT_EQ(translate_game(), 0);

        EXPECT_EQ(std::string(status.title), "Translating failed");
        EXPECT_NE(std::string(status.detail).find(c.detail_part), std::string::npos) << status.detail;
        if (c.remove_translator) {
            // The detail must begin with the translator's full path and a colon, so a reader sees
            // which program would not start.
            EXPECT_EQ(std::string(status.detail).rfind("cannot start " + translator + ": ", 0), 0u) << status.detail;
        }
        for (const char *dir : {"/build/gen", "/build/obj", "/bin"})
            EXPECT_TRUE(exists(folders.user + dir)) << dir;
    }
}

// With a Game.exe in the user copy, the run succeeds. The status then shows progress -1 and
// funcs.h appears among the generated files.
TEST(TranslateGame, RunsTheTranslatorOnTheUserCopy)
{
    BuildFolders folders;
    write_file(folders.user + "/game/Game.exe", "MZ a small game");

    ASSERT_EQ(translate_game(), 1) << error_detail;

    EXPECT_EQ(std::string(status.title), "Translating the game");
    EXPECT_EQ(std::string(status.detail), "Game.exe to C, on this computer (a few seconds)");
    EXPECT_DOUBLE_EQ(status.progress, -1.0);
    EXPECT_TRUE(exists(folders.gen("funcs.h")));
    // setup.log must begin with the command run: translator, game, build description and output
    // folder, separated by spaces.
    const std::string record = "$ " + folders.bundle + "/translate.exe " + folders.user + "/game/Game.exe " +
                               folders.bundle + "/builds/gog_1_0.py " + folders.gen() + "\n";
    EXPECT_EQ(read_file(folders.user + "/setup.log").rfind(record, 0), 0u);
}

// FUNCS_SHA256 is computed when a bundle is made, so the stand-in translator
// must give the same bytes for the same input, and others for another input.
TEST(StandInTranslator, OutputFollowsTheGameExecutableOnly)
{
    TempDir tmp;
    write_file(tmp / "one/Game.exe", "MZ first image");
    write_file(tmp / "two/Game.exe", "MZ other image");
    const std::string description = std::string(STAND_IN_BUNDLE) + "/builds/gog_1_0.py";
    // Writing .keep makes each of the three output folders exist before any run.
    for (const char *out : {"a", "b", "c"})
        write_file(tmp / (std::string(out) + "/.keep"), "");

    const std::string translator = std::string(STAND_IN_BUNDLE) + "/translate.exe";
    ASSERT_EQ(run_program({translator, tmp / "one/Game.exe", description, tmp / "a"}).exit_code, 0);
    ASSERT_EQ(run_program({translator, tmp / "one/Game.exe", description, tmp / "b"}).exit_code, 0);
    ASSERT_EQ(run_program({translator, tmp / "two/Game.exe", description, tmp / "c"}).exit_code, 0);

    // a and b come from the same input and must be identical file by file; c comes from another
    // input and must differ in funcs.h.
    EXPECT_EQ(hash_tree(tmp / "a"), hash_tree(tmp / "b"));
    EXPECT_NE(read_file(tmp / "a/funcs.h"), read_file(tmp / "c/funcs.h"));
    // Twelve units are numbered code_000 to code_011, so code_012 must not exist.
    EXPECT_TRUE(exists(tmp / "a/code_011.c"));  // the bundled description asks for 12 units
    EXPECT_FALSE(exists(tmp / "a/code_012.c"));

    // A missing input must give a nonzero exit and "cannot read", the words translate_game's
    // failure case above finds in its detail.
    const RunResult missing = run_program({translator, tmp / "none/Game.exe", description, tmp / "a"});
    EXPECT_NE(missing.exit_code, 0);
    EXPECT_NE(missing.output.find("cannot read"), std::string::npos) << missing.output;
}

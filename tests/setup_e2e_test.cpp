// End to end: the built launcher run headless against a bundle made of the
// stand-ins, from every kind of source, failing at every stage, killed
// mid-build, and next to a second launcher. Linux's own cases (its
// innoextract, a full disk, kills of a process group) are in
// setup_e2e_linux_test.cpp.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "game_copy_fixture.h"
#include "headless_scene.h"
#include "platform.h"
#include "test_support.h"

namespace fs = std::filesystem;

// Each case sets up a fresh scene with one kind of source and expects the same build stages and a
// started game. Only the stamped copy skips the file check.
TEST(HeadlessSetup, BuildsAndStartsFromEverySourceKind)
{
    // The two empty kinds differ only in whether the copy in the user folder carries the
    // .gog-checked stamp.
    enum class Source { folder, installer, empty_with_copy, empty_with_stamp };
    struct Case {
        const char *name;
        Source source;
        // Whether the "Checking your copy" line must appear. It is false only for the stamped
        // copy, whose existing stamp lets the check be skipped.
        bool checks_files;
    };
    const std::vector<Case> cases = {
        {"folder with Game.exe two levels down", Source::folder, true},
        {"stand-in installer", Source::installer, true},
        {"empty path, copy in the user folder without stamp", Source::empty_with_copy, true},
        {"empty path, stamped copy", Source::empty_with_stamp, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new Scene for each case, so no user folder, stamp or build carries over from one case
        // to the next.
        Scene s;
        std::string source;
        switch (c.source) {
        case Source::folder:
            source = s.store;
            break;
        case Source::installer:
            source = s.tmp / "setup_rallox.exe";
            break;
        case Source::empty_with_copy:
        case Source::empty_with_stamp:
            fs::create_directories(s.user);
            // The app folder goes straight to the user folder's game folder, which is where an
            // empty source looks for a copy. The source string stays empty.
            fs::copy(s.store + "/RALLOX/app", s.user + "/game", fs::copy_options::recursive);
            // The stamp only has to exist, whatever it is: here a folder.
            if (c.source == Source::empty_with_stamp)
                fs::create_directories(s.user + "/game/.gog-checked");
            break;
        }
        // Taken after the scene is set up, so the last check proves that the launcher only read
        // from the source.
        const auto store_before = hash_tree(s.store);

        RunResult r = s.launch({"--setup-from", source});

        EXPECT_EQ(r.exit_code, 0) << r.output;
        // Compared with checks_files, so the line must be absent when the case says so, not merely
        // allowed to be missing.
        EXPECT_EQ(has_line(r.output, "Checking your copy of RALLOX: Game.exe"), c.checks_files) << r.output;
        EXPECT_TRUE(has_line(r.output, "Translating the game: Game.exe to C, on this computer (a few seconds)"));
        EXPECT_TRUE(has_line(r.output, "Building the game: compiling the translated code (a few minutes, once)"));
        EXPECT_TRUE(has_line(r.output, "compiled 5 of 5 parts"));
        EXPECT_TRUE(has_line(r.output, "Building the game: linking it with the runtime"));
        // Checked on the last line, so no failure message may follow the report that the build is
        // ready.
        EXPECT_EQ(last_line(r.output).find("Built: RALLOX is ready") != std::string::npos, true) << r.output;
        EXPECT_EQ(read_file(s.user + "/bin/VERSION"), kVersion);
        EXPECT_TRUE(exists(s.user + "/game/.gog-checked"));
        EXPECT_TRUE(exists(s.user + "/bin/README.txt"));
        // The unpack folder must be gone after a success, including in the installer case that
        // used it.
        EXPECT_FALSE(exists(s.user + "/build/unpack"));
        // A headless run starts the game with no arguments at all.
        EXPECT_EQ(s.game_lines(true), "rallox\n");
        EXPECT_EQ(hash_tree(s.store), store_before);
    }
}

// The first run builds but records no game start. The second run sees the finished build and
// starts the game directly.
TEST(HeadlessSetup, NoLaunchBuildsWithoutStartingAndTheNextStartIsImmediate)
{
    Scene s;
    RunResult built = s.launch({"--setup-from", s.store, "--no-launch"});
    ASSERT_EQ(built.exit_code, 0) << built.output;
    EXPECT_EQ(s.game_lines(false), "");

    RunResult again = s.launch({"--windowed"});
    EXPECT_EQ(again.exit_code, 0) << again.output;
    // Empty output means the second run printed no setup stage at all.
    EXPECT_EQ(again.output, "");
    // The recorded start holds the program name and then each argument, separated by tabs. Here
    // the launcher passes --windowed on to the game.
    EXPECT_EQ(s.game_lines(true), "rallox\t--windowed\n");
}

// One scene serves all three failures, since none of them builds anything.
TEST(HeadlessSetup, SourcesThatCannotBeUsed)
{
    Scene s;
    const std::string missing = s.tmp / "no/such/place";
    // The message must name the missing path exactly as it was given.
    expect_failure(s.launch({"--setup-from", missing}), s, "Can't find that: " + missing);

    // An empty path without any copy in the user folder checks an empty folder.
    expect_failure(s.launch({"--setup-from", ""}), s, "This isn't the GOG copy of RALLOX: ");

    // Game.exe four levels down is out of reach: the folder itself is checked.
    const std::string deep = s.tmp / "deep";
    fs::create_directories(deep + "/a/b/c");
    // The app folder becomes d, so Game.exe sits at deep/a/b/c/d/Game.exe.
    fs::copy(s.store + "/RALLOX/app", deep + "/a/b/c/d", fs::copy_options::recursive);
    expect_failure(s.launch({"--setup-from", deep}), s, "This isn't the GOG copy of RALLOX: ");
}

// Each case spoils a fresh scene in one way and expects the message of the stage it breaks. No
// case may leave a VERSION stamp or change the store.
TEST(HeadlessSetup, FailsAtEveryStageWithItsStatus)
{
    struct Case {
        const char *name;
        // A plain function pointer. The lambdas below capture nothing, so each one converts to it.
        void (*spoil)(Scene &);
        std::string failure;
    };
    const std::vector<Case> cases = {
        {"manifest missing", [](Scene &s) { fs::remove(manifest_path(s.bundle)); },
         "The download is incomplete: its list of the game's files is missing"},
        {"a wrong file",
         [](Scene &s) {
             const std::string exe = s.store + "/RALLOX/app/Game.exe";
             std::string bytes = read_file(exe);
             // Flipping the lowest bit of one byte keeps the size but changes the digest, so only
             // the content check can catch it.
             bytes[10] ^= 1;
             fs::remove(exe);  // a new file, so the copy is changed only by the test
             write_file(exe, bytes);
         },
         "This isn't the GOG copy of RALLOX: Game.exe is not the GOG release's (another version, or damaged)"},
        {"translator missing", [](Scene &s) { fs::remove(s.bundle + "/translate.exe"); },
         "Translating failed: cannot start "},
        {"translation digest differs",
         [](Scene &s) { write_file(s.bundle + "/FUNCS_SHA256", std::string(64, '0') + "\n"); },
         "The translation doesn't match this download: please report it (setup.log in the user folder)"},
        {"a unit that does not compile",
         [](Scene &s) {
             std::string header = read_file(s.bundle + "/include/rallox_runtime.h");
             // The #error line makes every unit that includes the runtime header fail to compile.
             write_file(s.bundle + "/include/rallox_runtime.h", header + "\n#error broken runtime header\n");
         },
         "Compiling failed: "},
        {"link fails", [](Scene &s) { fs::remove(s.bundle + "/lib/libruntime.a"); }, "Linking failed: "},
        {"helper file cannot be copied", [](Scene &s) { fs::create_directories(s.user + "/bin/README.txt"); },
         "Could not copy the game's helper files: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        c.spoil(s);
        // Hashed after spoil, because the "a wrong file" case changes the store itself.
        const auto store_before = hash_tree(s.store);
        RunResult r = s.launch({"--setup-from", s.store});
        expect_failure(r, s, c.failure);
        // The stamp is absent even when only the helper files fail after linking, so it is written
        // after them.
        EXPECT_FALSE(exists(s.user + "/bin/VERSION"));
        EXPECT_EQ(hash_tree(s.store), store_before);
    }
}

TEST(HeadlessSetup, FanPackAfterTheBuild)
{
    Scene s;
    // One archive served from a file:// base.
    write_file(s.tmp / "pack/Cars/dune/car.txt", "a car\n");
    fs::create_directories(s.tmp / "server");
    // Packed from pack with Cars as the top entry, so unpacking yields a Cars tree.
    ASSERT_EQ(run_program({"tar", "-cf", s.tmp / "server/cars.tar", "-C", s.tmp / "pack", "Cars"}).exit_code, 0);
    const std::string archive = read_file(s.tmp / "server/cars.tar");
    // The list has a url line with the base, then one line per archive: its SHA-256, its size in
    // bytes and its name under the base.
    write_file(s.bundle + "/fanpack.txt", "url file://" + s.tmp / "server" + "\n" + sha256_hex(archive) + " " +
                                              std::to_string(archive.size()) + " cars.tar\n");

    RunResult r = s.launch({"--setup-from", s.store, "--fan-pack"});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_TRUE(has_line(r.output, "Built: RALLOX is ready"));
    EXPECT_NE(last_line(r.output).find("Fan cars and maps added: they show up in the game's car and map lists"),
              std::string::npos);
    // The archive's Cars tree must land under the user folder's mods folder.
    EXPECT_EQ(read_file(s.user + "/mods/Cars/dune/car.txt"), "a car\n");
    EXPECT_EQ(s.game_lines(true), "rallox\n");
}

TEST(HeadlessSetup, FailedFanPackFailsTheRunButKeepsTheBuild)
{
    Scene s;
    // The base points at a folder that does not exist, so the download fails whatever the digest
    // and size say.
    write_file(s.bundle + "/fanpack.txt",
               "url file://" + s.tmp / "nowhere" + "\n" + std::string(64, 'a') + " 100 cars.tar\n");
    RunResult r = s.launch({"--setup-from", s.store, "--fan-pack"});
    EXPECT_TRUE(has_line(r.output, "Built: RALLOX is ready"));
    // The fan pack failure decides the run's result even though the build before it succeeded.
    expect_failure(r, s, "Could not download the fan pack: ");
    EXPECT_EQ(read_file(s.user + "/bin/VERSION"), kVersion);

    // The kept build starts normally on the next plain run.
    RunResult next = s.launch({});
    EXPECT_EQ(next.exit_code, 0) << next.output;
    EXPECT_EQ(s.game_lines(true), "rallox\n");
}

// A build whose program the system refuses (here the stand-in linker writes
// a cut one and says it succeeded) fails the run at the start, with the
// reason; the build stays, and a plain start says the same.
TEST(HeadlessSetup, BuiltGameThatCannotStartFailsTheRunAndTheBuildStays)
{
    Scene s;
    auto env = s.environment();
    env["RALLOX_STANDIN_ZIG_LINK"] = "done";
    const std::string failure = "Could not start the game: ";

    const RunResult r = run_program({LAUNCHER_PATH, "--setup-from", s.store}, env);

    EXPECT_EQ(r.exit_code, 1) << r.output;
    EXPECT_TRUE(has_line(r.output, "Built: RALLOX is ready")) << r.output;
    EXPECT_EQ(last_line(r.output).rfind(failure, 0), 0u) << r.output;
    // A bare prefix would end in its trailing space. Any other last character shows that a reason
    // follows the prefix.
    EXPECT_NE(last_line(r.output).back(), ' ') << "no reason";
    // A start failure is reported without the "setup failed: " line that setup failures add.
    EXPECT_EQ(r.output.find("setup failed: "), std::string::npos) << r.output;
    EXPECT_EQ(read_file(s.user + "/bin/VERSION"), kVersion);

    const RunResult plain = s.launch({});
    EXPECT_EQ(plain.exit_code, 1);
    // The plain start must fail with the very same last line.
    EXPECT_EQ(last_line(plain.output), last_line(r.output));
}

TEST(HeadlessSetup, KilledDuringTheCompilationThenResumedFromTheCheckedCopy)
{
    Scene s;
    // Enough code that the compilation is still running when the launcher is killed.
    write_file(s.bundle + "/builds/gog_1_0.py", "UNITS = 24\nFUNCS_PER_UNIT = 60\nSTATEMENTS_PER_FUNC = 60\n");
    // The digest is recomputed for the changed settings, so the run passes the translation check
    // and reaches the compiler.
    write_file(s.bundle + "/FUNCS_SHA256", s.translation_digest());
    const auto store_before = hash_tree(s.store);

    std::vector<std::string> args = {LAUNCHER_PATH, "--setup-from", s.store};
    SDL_Process *launcher = start_program(args, s.environment());
    ASSERT_NE(launcher, nullptr);
    // Either of the first object files appearing shows that compiling has begun.
    const bool compiling = wait_until(
        [&] { return exists(s.user + "/build/obj/code_000.o") || exists(s.user + "/build/obj/code_001.o"); }, 60000);
    ASSERT_TRUE(compiling);
    // Only the launcher process is killed here, not a process group, so its compilers may briefly
    // outlive it.
    SDL_KillProcess(launcher, true);
    finish_program(launcher);
    EXPECT_FALSE(exists(s.user + "/bin/VERSION"));
    // The stamp already exists: the check finished and stamped the copy before compiling began.
    EXPECT_TRUE(exists(s.user + "/game/.gog-checked"));
    // A compiler the kill caught between its start and its own program still
    // shares the launcher's lock for that moment, which a busy machine draws out.
    const std::string lock_path = s.user + "/launcher.lock";
    // Polls until the lock can be taken, then releases it at once, so that the next launch can
    // take it.
    EXPECT_TRUE(wait_until(
        [&] {
            LockHandle lock = no_lock;
            char reason[256];
            // Any result other than taken counts as the lock still being held.
            if (lock_file(lock_path.c_str(), &lock, reason, sizeof reason) != LockResult::taken)
                return false;
            unlock_file(lock);
            return true;
        },
        60000));

    RunResult r = s.launch({"--setup-from", ""});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    // The surviving stamp lets the resumed run skip checking the copy.
    EXPECT_FALSE(has_line(r.output, "Checking your copy of RALLOX: Game.exe"));
    EXPECT_EQ(read_file(s.user + "/bin/VERSION"), kVersion);
    EXPECT_EQ(s.game_lines(true), "rallox\n");
    EXPECT_EQ(hash_tree(s.store), store_before);
}

// A double click: the second launcher's setup fails at once, touching
// nothing, while the first goes on to its end.
TEST(HeadlessSetup, SecondLauncherOnTheSameUserFolderFailsAtOnce)
{
    Scene s;
    const auto store_before = hash_tree(s.store);
    auto env = s.environment();
    const std::string gate = s.tmp / "link-gate";
    env["RALLOX_STANDIN_ZIG_LINK_GATE"] = gate;
    SDL_Process *first = start_program({LAUNCHER_PATH, "--setup-from", s.store, "--no-launch"}, env);
    ASSERT_NE(first, nullptr);
    const bool linking = wait_for_file(gate + ".waiting", 60000);
    // Hashed while the first launcher is held, so any change seen afterwards can come only from
    // the second launcher.
    const auto user_before = hash_tree(s.user);

    const RunResult second = s.launch({"--setup-from", s.store});

    const auto user_after = hash_tree(s.user);
    // Creating the gate lets the first linker go on to its end.
    write_file(gate, "");
    const RunResult first_result = finish_program(first);
    // Asserted only after finish_program, so the first launcher is reaped even if the link was
    // never reached.
    ASSERT_TRUE(linking) << first_result.output;
    expect_failure(second, s, "Another RALLOX launcher is working: wait until it has finished");
    const std::vector<std::string> expected = {
        "Another RALLOX launcher is working: wait until it has finished",
        "setup failed: Another RALLOX launcher is working: wait until it has finished"};
    // Exactly the message and its "setup failed:" line, with no stage output before them.
    EXPECT_EQ(lines_of(second.output), expected) << second.output;
    // The second launcher changed nothing in the user folder.
    EXPECT_EQ(user_after, user_before);
    EXPECT_EQ(first_result.exit_code, 0) << first_result.output;
    EXPECT_EQ(read_file(s.user + "/bin/VERSION"), kVersion);
}

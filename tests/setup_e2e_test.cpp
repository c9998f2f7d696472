// End to end: the built launcher run headless against a bundle made of the
// stand-ins, from every kind of source, failing at every stage, and under
// faults (killed mid-build, a full disk).
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "game_copy_fixture.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

const char *const kVersion = "RALLOX 1.0 test";

// A small build: three units keep each run to a second or two.
const char *const kSmallBuild = "UNITS = 3\nFUNCS_PER_UNIT = 4\nSTATEMENTS_PER_FUNC = 4\n";

struct Scene {
    TempDir tmp;
    std::string bundle = tmp / "bundle";
    std::string user = tmp / "user";
    std::string store = tmp / "store";       // the user's own copy, only ever read
    std::string game_log = tmp / "game.log";  // where the stand-in game writes its line

    Scene()
    {
        fs::copy(STAND_IN_BUNDLE, bundle, fs::copy_options::recursive);
        write_file(bundle + "/VERSION", std::string(kVersion) + "\r\nsecond line\n");
        write_file(bundle + "/builds/gog_1_0.py", kSmallBuild);
        fs::create_symlink(TOOL_FAKE_INNOEXTRACT, bundle + "/innoextract.exe");
        make_game_copy({"--out", store + "/RALLOX/app", "--files", "40", "--manifest", manifest_path(bundle),
                        "--installer", tmp / "setup_rallox.exe", "--exe-depth", "2"});
        write_file(bundle + "/FUNCS_SHA256", translation_digest() + "\n");
    }

    // The digest of the funcs.h that the bundle's translator makes of this copy.
    std::string translation_digest()
    {
        const std::string out = tmp / "reference-translation";
        fs::create_directories(out);
        RunResult r = run_program({bundle + "/translate.exe", store + "/RALLOX/app/Game.exe",
                                   bundle + "/builds/gog_1_0.py", out});
        EXPECT_EQ(r.exit_code, 0) << r.output;
        return sha256_hex(read_file(out + "/funcs.h"));
    }

    RunResult launch(const std::vector<std::string> &options)
    {
        std::vector<std::string> args = {LAUNCHER_PATH};
        args.insert(args.end(), options.begin(), options.end());
        return run_program(args, environment());
    }

    std::map<std::string, std::string> environment() const
    {
        return {{"RALLOX_BUNDLE", bundle}, {"RALLOX_USER", user}, {"RALLOX_STANDIN_GAME_LOG", game_log},
                {"RALLOX_JOBS", "4"},      {"DISPLAY", ""},       {"SDL_VIDEODRIVER", ""}};
    }

    // The game starts in the background: wait until it has written a whole
    // line (the file appears before its line does).
    std::string game_lines(bool expect_some) const
    {
        if (!expect_some) {
            SDL_Delay(300);
            const std::string lines = read_file(game_log);
            return lines == "<missing>" ? "" : lines;
        }
        std::string lines;
        const bool whole = wait_until(
            [&] {
                lines = read_file(game_log);
                return lines != "<missing>" && !lines.empty() && lines.back() == '\n';
            },
            60000);
        return whole ? lines : "";
    }
};

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A whole line: SDL_Log adds nothing to it on this platform, and the
// compile counter must stand alone, without the title before it.
bool has_line(const std::string &output, const std::string &wanted)
{
    for (const std::string &line : lines_of(output))
        if (line == wanted)
            return true;
    return false;
}

std::string last_line(const std::string &output)
{
    auto lines = lines_of(output);
    return lines.empty() ? "" : lines.back();
}

// A failed run ends with one "setup failed: title: detail" record (a detail
// may span lines), starts nothing and exits with 1.
void expect_failure(const RunResult &r, const Scene &s, const std::string &title_and_detail_prefix)
{
    EXPECT_EQ(r.exit_code, 1) << r.output;
    const size_t record = r.output.rfind("setup failed: ");
    ASSERT_NE(record, std::string::npos) << r.output;
    EXPECT_TRUE(record == 0 || r.output[record - 1] == '\n');
    EXPECT_EQ(r.output.compare(record, 14 + title_and_detail_prefix.size(), "setup failed: " + title_and_detail_prefix), 0)
        << r.output;
    EXPECT_EQ(s.game_lines(false), "");
}

// Starts the launcher as the leader of a process group of its own, so that
// the group (the launcher and the programs it runs) can be killed at once,
// as the system kills an application's processes.
SDL_Process *start_in_own_group(const std::vector<std::string> &options, const std::map<std::string, std::string> &env)
{
    std::vector<std::string> args = {"/usr/bin/setsid", LAUNCHER_PATH};
    args.insert(args.end(), options.begin(), options.end());
    return start_program(args, env);
}

pid_t process_id(SDL_Process *process)
{
    return static_cast<pid_t>(SDL_GetNumberProperty(SDL_GetProcessProperties(process), SDL_PROP_PROCESS_PID_NUMBER, 0));
}

void kill_group(SDL_Process *leader)
{
    const pid_t pid = process_id(leader);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(getpgid(pid), pid) << "the launcher leads no group of its own";
    kill(-pid, SIGKILL);
}

} // namespace

TEST(HeadlessSetup, BuildsAndStartsFromEverySourceKind)
{
    enum class Source { folder, installer, empty_with_copy, empty_with_stamp };
    struct Case {
        const char *name;
        Source source;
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
        Scene s;
        std::string source;
        switch (c.source) {
        case Source::folder: source = s.store; break;
        case Source::installer: source = s.tmp / "setup_rallox.exe"; break;
        case Source::empty_with_copy:
        case Source::empty_with_stamp:
            fs::create_directories(s.user);
            fs::copy(s.store + "/RALLOX/app", s.user + "/game", fs::copy_options::recursive);
            // The stamp only has to exist, whatever it is: here a folder.
            if (c.source == Source::empty_with_stamp)
                fs::create_directories(s.user + "/game/.gog-checked");
            break;
        }
        const auto store_before = hash_tree(s.store);

        RunResult r = s.launch({"--setup-from", source});

        EXPECT_EQ(r.exit_code, 0) << r.output;
        EXPECT_EQ(has_line(r.output, "Checking your copy of RALLOX: Game.exe"), c.checks_files) << r.output;
        EXPECT_TRUE(has_line(r.output, "Translating the game: Game.exe to C, on this computer (a few seconds)"));
        EXPECT_TRUE(has_line(r.output, "Building the game: compiling the translated code (a few minutes, once)"));
        EXPECT_TRUE(has_line(r.output, "compiled 5 of 5 parts"));
        EXPECT_TRUE(has_line(r.output, "Building the game: linking it with the runtime"));
        EXPECT_EQ(last_line(r.output).find("Built: RALLOX is ready") != std::string::npos, true) << r.output;
        EXPECT_EQ(read_file(s.user + "/bin/VERSION"), kVersion);
        EXPECT_TRUE(exists(s.user + "/game/.gog-checked"));
        EXPECT_TRUE(exists(s.user + "/bin/README.txt"));
        EXPECT_FALSE(exists(s.user + "/build/unpack"));
        // A headless run starts the game with no arguments at all.
        EXPECT_EQ(s.game_lines(true), "rallox\n");
        EXPECT_EQ(hash_tree(s.store), store_before);
    }
}

TEST(HeadlessSetup, NoLaunchBuildsWithoutStartingAndTheNextStartIsImmediate)
{
    Scene s;
    RunResult built = s.launch({"--setup-from", s.store, "--no-launch"});
    ASSERT_EQ(built.exit_code, 0) << built.output;
    EXPECT_EQ(s.game_lines(false), "");

    RunResult again = s.launch({"--windowed"});
    EXPECT_EQ(again.exit_code, 0) << again.output;
    EXPECT_EQ(again.output, "");
    EXPECT_EQ(s.game_lines(true), "rallox\t--windowed\n");
}

TEST(HeadlessSetup, SourcesThatCannotBeUsed)
{
    Scene s;
    const std::string missing = s.tmp / "no/such/place";
    expect_failure(s.launch({"--setup-from", missing}), s, "Can't find that: " + missing);

    // An empty path without any copy in the user folder checks an empty folder.
    expect_failure(s.launch({"--setup-from", ""}), s,
                   "This isn't the GOG copy of RALLOX: ");

    // Game.exe four levels down is out of reach: the folder itself is checked.
    const std::string deep = s.tmp / "deep";
    fs::create_directories(deep + "/a/b/c");
    fs::copy(s.store + "/RALLOX/app", deep + "/a/b/c/d", fs::copy_options::recursive);
    expect_failure(s.launch({"--setup-from", deep}), s, "This isn't the GOG copy of RALLOX: ");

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

TEST(HeadlessSetup, FailsAtEveryStageWithItsStatus)
{
    struct Case {
        const char *name;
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
             write_file(s.bundle + "/include/rallox_runtime.h", header + "\n#error broken runtime header\n");
         },
         "Compiling failed: "},
        {"link fails", [](Scene &s) { fs::remove(s.bundle + "/lib/libruntime.a"); }, "Linking failed: "},
        {"helper file cannot be copied",
         [](Scene &s) { fs::create_directories(s.user + "/bin/README.txt"); },
         "Could not copy the game's helper files: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        c.spoil(s);
        const auto store_before = hash_tree(s.store);
        RunResult r = s.launch({"--setup-from", s.store});
        expect_failure(r, s, c.failure);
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
    ASSERT_EQ(run_program({"tar", "-cf", s.tmp / "server/cars.tar", "-C", s.tmp / "pack", "Cars"}).exit_code, 0);
    const std::string archive = read_file(s.tmp / "server/cars.tar");
    write_file(s.bundle + "/fanpack.txt", "url file://" + s.tmp / "server" + "\n" + sha256_hex(archive) + " " +
                                               std::to_string(archive.size()) + " cars.tar\n");

    RunResult r = s.launch({"--setup-from", s.store, "--fan-pack"});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_TRUE(has_line(r.output, "Built: RALLOX is ready"));
    EXPECT_NE(last_line(r.output).find("Fan cars and maps added: they show up in the game's car and map lists"),
              std::string::npos);
    EXPECT_EQ(read_file(s.user + "/mods/Cars/dune/car.txt"), "a car\n");
    EXPECT_EQ(s.game_lines(true), "rallox\n");
}

TEST(HeadlessSetup, FailedFanPackFailsTheRunButKeepsTheBuild)
{
    Scene s;
    write_file(s.bundle + "/fanpack.txt", "url file://" + s.tmp / "nowhere" + "\n" + std::string(64, 'a') +
                                               " 100 cars.tar\n");
    RunResult r = s.launch({"--setup-from", s.store, "--fan-pack"});
    EXPECT_TRUE(has_line(r.output, "Built: RALLOX is ready"));
    expect_failure(r, s, "Could not download the fan pack: ");
    EXPECT_EQ(read_file(s.user + "/bin/VERSION"), kVersion);

    RunResult next = s.launch({});
    EXPECT_EQ(next.exit_code, 0) << next.output;
    EXPECT_EQ(s.game_lines(true), "rallox\n");
}

TEST(HeadlessSetup, KilledDuringTheCompilationThenResumedFromTheCheckedCopy)
{
    Scene s;
    // Enough code that the compilation is still running when the launcher is killed.
    write_file(s.bundle + "/builds/gog_1_0.py", "UNITS = 24\nFUNCS_PER_UNIT = 60\nSTATEMENTS_PER_FUNC = 60\n");
    write_file(s.bundle + "/FUNCS_SHA256", s.translation_digest());
    const auto store_before = hash_tree(s.store);

    std::vector<std::string> args = {LAUNCHER_PATH, "--setup-from", s.store};
    SDL_Process *launcher = start_program(args, s.environment());
    ASSERT_NE(launcher, nullptr);
    const bool compiling = wait_until(
        [&] { return exists(s.user + "/build/obj/code_000.o") || exists(s.user + "/build/obj/code_001.o"); }, 60000);
    ASSERT_TRUE(compiling);
    SDL_KillProcess(launcher, true);
    finish_program(launcher);
    EXPECT_FALSE(exists(s.user + "/bin/VERSION"));
    EXPECT_TRUE(exists(s.user + "/game/.gog-checked"));

    RunResult r = s.launch({"--setup-from", ""});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_FALSE(has_line(r.output, "Checking your copy of RALLOX: Game.exe"));
    EXPECT_EQ(read_file(s.user + "/bin/VERSION"), kVersion);
    EXPECT_EQ(s.game_lines(true), "rallox\n");
    EXPECT_EQ(hash_tree(s.store), store_before);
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

// Killed while the linker writes the game: no stamp may vouch for the
// partial file, so a plain start offers the setup (the window, which has no
// display here) instead of starting it, and an empty source rebuilds. The
// killed launcher's lock on the user folder goes with it.
TEST(HeadlessSetup, KilledDuringTheLinkStartsNoBrokenGameAndTheNextSetupRebuilds)
{
    Scene s;
    ASSERT_EQ(s.launch({"--setup-from", s.store, "--no-launch"}).exit_code, 0);
    const auto store_before = hash_tree(s.store);

    auto env = s.environment();
    const std::string gate = s.tmp / "link-gate";
    env["RALLOX_STANDIN_ZIG_LINK_GATE"] = gate;
    SDL_Process *launcher = start_in_own_group({"--setup-from", ""}, env);
    ASSERT_NE(launcher, nullptr);
    const bool linking = wait_for_file(gate + ".waiting", 60000);
    if (linking)
        kill_group(launcher);
    else
        SDL_KillProcess(launcher, true);
    finish_program(launcher);
    ASSERT_TRUE(linking) << "the link was not reached";
    EXPECT_EQ(read_file(s.user + "/bin/rallox.exe"), "MZ partial link output");
    EXPECT_FALSE(exists(s.user + "/bin/VERSION"));

    const RunResult plain = s.launch({});
    EXPECT_EQ(plain.exit_code, 1);
    EXPECT_EQ(plain.output.rfind("SDL: ", 0), 0u) << plain.output;
    EXPECT_EQ(s.game_lines(false), "");

    const RunResult again = s.launch({"--setup-from", ""});
    EXPECT_EQ(again.exit_code, 0) << again.output;
    EXPECT_TRUE(has_line(again.output, "Building the game: linking it with the runtime"));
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
    const auto user_before = hash_tree(s.user);

    const RunResult second = s.launch({"--setup-from", s.store});

    const auto user_after = hash_tree(s.user);
    write_file(gate, "");
    const RunResult first_result = finish_program(first);
    ASSERT_TRUE(linking) << first_result.output;
    expect_failure(second, s, "Another RALLOX launcher is working: wait until it has finished");
    EXPECT_EQ(second.output, "Another RALLOX launcher is working: wait until it has finished\n"
                             "setup failed: Another RALLOX launcher is working: wait until it has finished\n");
    EXPECT_EQ(user_after, user_before);
    EXPECT_EQ(first_result.exit_code, 0) << first_result.output;
    EXPECT_EQ(read_file(s.user + "/bin/VERSION"), kVersion);
}

// SIGKILL of the launcher's process group while a re-copy writes a large
// file: no listed file of the game folder is left cut or wrong, the stamp no
// longer vouches for a folder the re-copy had begun to change, a plain start
// starts the intact earlier build, and an empty source checks the copy again
// (dropping the cut temporary file) before it builds.
TEST(HeadlessSetup, KilledDuringAReCopyLeavesNoCutFileAndChecksAgain)
{
    Scene s;
    // Large files listed last, so that the re-copy has replaced the others when it writes them.
    const std::string movies = s.store + "/RALLOX/app/Movies";
    fs::create_directories(movies);
    std::string manifest = read_file(manifest_path(s.bundle));
    const std::string zeros_digest = sha256_hex(std::string(64 << 20, '\0'));
    for (const char *name : {"intro1.bik", "intro2.bik", "intro3.bik"}) {
        std::ofstream(movies + "/" + name).close();
        fs::resize_file(movies + "/" + name, 64 << 20);
        manifest += zeros_digest + "  Movies/" + name + "\n";
    }
    write_file(manifest_path(s.bundle), manifest);
    const auto store_before = hash_tree(s.store);

    RunResult first = s.launch({"--setup-from", s.store, "--no-launch"});
    ASSERT_EQ(first.exit_code, 0) << first.output;
    auto checked = hash_tree(s.user + "/game");
    checked.erase(".gog-checked");
    const std::string built_game = read_file(s.user + "/bin/rallox.exe");

    // The kill must land while a temporary file is there: the group is
    // stopped when one is seen and killed only if it is still there; a run
    // that ends before is simply started again.
    const std::string temporary = s.user + "/game/Movies/.rallox-copy";
    bool killed = false;
    for (int attempt = 0; attempt < 5 && !killed; ++attempt) {
        SDL_Process *launcher = start_in_own_group({"--setup-from", s.store, "--no-launch"}, s.environment());
        ASSERT_NE(launcher, nullptr) << SDL_GetError();
        const pid_t group = process_id(launcher);
        int exit_code = 0;
        for (;;) {
            bool ended = false;
            ASSERT_TRUE(wait_until([&] { return exists(temporary) || (ended = SDL_WaitProcess(launcher, false, &exit_code)); },
                                   120000));
            if (ended)
                break;
            ASSERT_EQ(getpgid(group), group);
            kill(-group, SIGSTOP);
            if (exists(temporary)) {
                kill(-group, SIGKILL);
                killed = true;
                break;
            }
            kill(-group, SIGCONT);
        }
        finish_program(launcher);
    }
    ASSERT_TRUE(killed) << "no run was caught while it copied a large file";

    EXPECT_FALSE(exists(s.user + "/game/.gog-checked"));
    auto after_kill = hash_tree(s.user + "/game");
    after_kill.erase("Movies/.rallox-copy");
    EXPECT_EQ(after_kill, checked);

    RunResult plain = s.launch({});
    EXPECT_EQ(plain.exit_code, 0) << plain.output;
    EXPECT_EQ(s.game_lines(true), "rallox\n");
    EXPECT_EQ(read_file(s.user + "/bin/rallox.exe"), built_game);

    fs::remove(s.game_log);
    RunResult again = s.launch({"--setup-from", ""});
    EXPECT_EQ(again.exit_code, 0) << again.output;
    EXPECT_TRUE(has_line(again.output, "Checking your copy of RALLOX: Game.exe")) << again.output;
    EXPECT_EQ(s.game_lines(true), "rallox\n");
    auto rechecked = hash_tree(s.user + "/game");
    EXPECT_EQ(rechecked.erase(".gog-checked"), 1u);
    EXPECT_EQ(rechecked, checked);  // the temporary file is gone too
    EXPECT_EQ(hash_tree(s.store), store_before);
}

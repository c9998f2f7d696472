// End to end on Linux's own ground: the host's innoextract, a user folder
// on a tmpfs that fills up, and kills of the launcher's process group.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "game_copy_fixture.h"
#include "headless_scene.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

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

}  // namespace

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
            ASSERT_TRUE(wait_until(
                [&] { return exists(temporary) || (ended = SDL_WaitProcess(launcher, false, &exit_code)); }, 120000));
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

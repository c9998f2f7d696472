// One job per user folder: a job that finds the folder's lock held by
// another launcher fails at once and touches nothing.
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "fan_pack.h"
#include "platform.h"
#include "roots.h"
#include "setup_job.h"
#include "status.h"
#include "test_support.h"

TEST(JobLock, EitherJobFailsAtOnceWhileAnotherHoldsTheUserFolder)
{
    TempDir bundle, user, copy;
    SDL_strlcpy(bundle_dir, bundle.path.c_str(), sizeof bundle_dir);
    SDL_strlcpy(user_dir, user.path.c_str(), sizeof user_dir);
    SDL_strlcpy(source_path, copy.path.c_str(), sizeof source_path);
    fan_pack_after_build = 0;
    // Run unhindered, either job would write into the user folder at once.
    write_file(bundle / "fanpack.txt", "# nothing to fetch\n");
    write_file(user / "setup.log", "earlier runs\n");

    const struct {
        const char *name;
        SDL_ThreadFunction body;
    } jobs[] = {{"setup job", run_setup_job}, {"fan-pack job", fan_pack_thread}};
    char reason[256];
    LockHandle other = no_lock;
    ASSERT_EQ(lock_file((user / "launcher.lock").c_str(), &other, reason, sizeof reason), LockResult::taken) << reason;
    for (const auto &job : jobs) {
        SCOPED_TRACE(job.name);
        set_status("", "");
        const auto before = tree_entries(user.path);

        EXPECT_EQ(run_job_thread(job.body), 0);

        EXPECT_EQ(read_status().title, "Another RALLOX launcher is working");
        EXPECT_EQ(read_status().detail, "wait until it has finished");
        EXPECT_EQ(tree_entries(user.path), before);
    }
    unlock_file(other);

    // Free again, the job runs, and leaves the lock free behind it.
    for (int run = 0; run < 2; ++run)
        EXPECT_EQ(run_job_thread(fan_pack_thread), 1) << read_status().title;
    EXPECT_TRUE(exists(user / "options.txt"));
    LockHandle after = no_lock;
    EXPECT_EQ(lock_file((user / "launcher.lock").c_str(), &after, reason, sizeof reason), LockResult::taken) << reason;
    unlock_file(after);
}

// A lock that can't be taken for any other reason stops either job as well:
// run without it, two launchers would share the user folder's files.
TEST(JobLock, LockFileThatCannotBeOpenedStopsEitherJob)
{
    TempDir home, bundle, copy;
    const std::string user = home / "user", neighbour = home / "neighbour";
    SDL_strlcpy(bundle_dir, bundle.path.c_str(), sizeof bundle_dir);
    SDL_strlcpy(user_dir, user.c_str(), sizeof user_dir);
    SDL_strlcpy(source_path, copy.path.c_str(), sizeof source_path);
    fan_pack_after_build = 0;
    write_file(bundle / "fanpack.txt", "# nothing to fetch\n");
    write_file(neighbour + "/keep.txt", "beside the user folder");
    const std::string lock = user + "/launcher.lock";
    const struct {
        const char *name;
        std::function<bool()> place;  // false: it can't be made here (a link under Wine)
    } cases[] = {
        {"folder", [&] { return SDL_CreateDirectory(lock.c_str()); }},
        {"link to a file", [&] { return make_file_link(neighbour + "/keep.txt", lock); }},
        {"dangling link", [&] { return make_file_link(neighbour + "/made.lock", lock); }},
    };
    const struct {
        const char *name;
        SDL_ThreadFunction body;
    } jobs[] = {{"setup job", run_setup_job}, {"fan-pack job", fan_pack_thread}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(user);
        write_file(user + "/setup.log", "earlier runs\n");
        if (!c.place())
            continue;
        for (const auto &job : jobs) {
            SCOPED_TRACE(job.name);
            set_status("", "");
            const auto before = tree_entries(user);
            const auto neighbour_before = tree_entries(neighbour);

            EXPECT_EQ(run_job_thread(job.body), 0);

            EXPECT_EQ(read_status().title, "Could not lock the user folder");
            EXPECT_EQ(read_status().detail.rfind("launcher.lock: ", 0), 0u) << read_status().detail;
            EXPECT_GT(read_status().detail.size(), std::string("launcher.lock: ").size());
            EXPECT_EQ(tree_entries(user), before);
            EXPECT_EQ(tree_entries(neighbour), neighbour_before);
        }
    }
}

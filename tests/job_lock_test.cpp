// One job per user folder: a job that finds the folder's lock held by
// another launcher fails at once and touches nothing.
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <filesystem>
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
    bool held_elsewhere = false;
    const LockHandle other = lock_file((user / "launcher.lock").c_str(), &held_elsewhere);
    ASSERT_NE(other, no_lock);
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
    const LockHandle after = lock_file((user / "launcher.lock").c_str(), &held_elsewhere);
    EXPECT_NE(after, no_lock);
    unlock_file(after);
}

// The record of the children that jobs start, and its end: every child
// killed for certain and waited for, new starts refused, the game left alone.
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "build_stage_support.h"
#include "compile.h"
#include "fan_pack.h"
#include "game_start.h"
#include "job_children.h"
#include "process_runner.h"
#include "roots.h"
#include "status.h"
#include "test_support.h"

namespace {

// The stand-in game never finds its gate (tmp/never) and so runs for 30 s:
// a child that is still there when the end comes. The marker argument names
// it for processes_mentioning.
struct JobChildren : testing::Test {
    TempDir tmp;
    ScopedEnv held_args{"RALLOX_TEST_ARGS_FILE", tmp / "args"};
    ScopedEnv held_gate{"RALLOX_TEST_GATE", tmp / "never"};

    void SetUp() override { SDL_strlcpy(user_dir, tmp.path.c_str(), sizeof user_dir); }

    void TearDown() override
    {
        reopen_job_children();
        EXPECT_TRUE(kill_processes_mentioning(tmp.path)) << "a child outlived the test";
    }
};

// Runs on an SDL thread, as a job does: its children inherit the thread's
// mask, which blocks the polite signals.
struct WorkerData {
    std::string marker;
    std::atomic<int> result{1000};
};

int SDLCALL runner_worker(void *data)
{
    auto *worker = static_cast<WorkerData *>(data);
    const char *args[] = {TOOL_ARG_RECORDER, worker->marker.c_str(), nullptr};
    worker->result = run_logged_process(args);
    return 0;
}

// Polls its child without blocking, as the compile loop and the download do.
int SDLCALL polling_worker(void *data)
{
    auto *worker = static_cast<WorkerData *>(data);
    const char *args[] = {TOOL_ARG_RECORDER, worker->marker.c_str(), nullptr};
    SDL_Process *child = start_captured_process(args);
    if (!child)
        return 0;
    int exit_code = 1000;
    while (!wait_job_child(child, false, &exit_code))
        SDL_Delay(5);
    destroy_job_child(child);
    worker->result = exit_code;
    return 0;
}

// Starts, waits for and destroys short children until a start is refused.
int SDLCALL cycling_worker(void *data)
{
    auto *cycles = static_cast<std::atomic<int> *>(data);
    const char *args[] = {TOOL_PRINT_AND_EXIT, "0", "0", "0", nullptr};
    while (SDL_Process *child = start_job_child(args, {})) {
        wait_job_child(child, true, nullptr);
        destroy_job_child(child);
        cycles->fetch_add(1);
    }
    return 0;
}

}  // namespace

TEST_F(JobChildren, EndKillsEveryChildAndWaitsForIt)
{
    WorkerData by_runner{tmp / "by-the-runner"}, by_poller{tmp / "by-a-poller"};
    SDL_Thread *runner = SDL_CreateThread(runner_worker, "setup", &by_runner);
    SDL_Thread *poller = SDL_CreateThread(polling_worker, "setup", &by_poller);
    ASSERT_NE(runner, nullptr) << SDL_GetError();
    ASSERT_NE(poller, nullptr) << SDL_GetError();
    const std::string own_marker = tmp / "held-here";
    const char *own_args[] = {TOOL_ARG_RECORDER, own_marker.c_str(), nullptr};
    SDL_Process *own = start_job_child(own_args, {});
    ASSERT_NE(own, nullptr) << SDL_GetError();
    const bool all_running = wait_until([&] { return processes_mentioning(tmp.path).size() == 3; }, 60000);

    end_job_children();
    // It returns once each has ended: nothing is left to find.
    EXPECT_TRUE(processes_mentioning(tmp.path).empty());
    SDL_WaitThread(runner, nullptr);
    SDL_WaitThread(poller, nullptr);
    ASSERT_TRUE(all_running);

    // Each owner sees its child killed, as SDL reports a forced kill.
    int own_exit = 1000;
    EXPECT_TRUE(wait_job_child(own, false, &own_exit));
    destroy_job_child(own);
    EXPECT_EQ(own_exit, killed_exit_code);
    EXPECT_EQ(by_poller.result.load(), killed_exit_code);
    EXPECT_EQ(by_runner.result.load(), killed_exit_code);
    EXPECT_NE(
        read_file(tmp / "setup.log").find(by_runner.marker + "\n\n[exit " + std::to_string(killed_exit_code) + "]\n"),
        std::string::npos);

    // From now on a start is refused, and says why.
    EXPECT_EQ(start_job_child(own_args, {}), nullptr);
    EXPECT_STREQ(SDL_GetError(), "the launcher is shutting down");
}

// A worker starting and destroying children while the end comes: the end
// finds each recorded one alive or reaped, never destroyed, and the worker's
// next start is refused (ThreadSanitizer watches the handles).
TEST_F(JobChildren, EndRacesStartsAndDestroysSafely)
{
    std::atomic<int> cycles{0};
    SDL_Thread *worker = SDL_CreateThread(cycling_worker, "setup", &cycles);
    ASSERT_NE(worker, nullptr) << SDL_GetError();
    const bool cycling = wait_until([&] { return cycles.load() >= 20; }, 60000);
    end_job_children();
    SDL_WaitThread(worker, nullptr);  // returns only once a start was refused
    EXPECT_TRUE(cycling);
}

// A refused start is, to each caller, a start that failed.
TEST_F(JobChildren, RefusedStartsFailLikeStartsThatFail)
{
    BuildFolders folders;  // roots and status of their own
    end_job_children();

    const char *runner_args[] = {TOOL_PRINT_AND_EXIT, "0", "0", "0", nullptr};
    EXPECT_EQ(run_logged_process(runner_args), -1);
    EXPECT_STREQ(error_detail, "cannot start " TOOL_PRINT_AND_EXIT ": the launcher is shutting down");
    EXPECT_FALSE(exists(folders.user + "/setup.log"));

    EXPECT_EQ(compile_units(), 0);
    EXPECT_EQ(read_status().title, "Compiling failed");
    EXPECT_EQ(read_status().detail, "cannot start the compiler: the launcher is shutting down");

    EXPECT_EQ(download_archive(tmp.path.c_str(), "cars.tar", "file:///nowhere/cars.tar", 100, 0, 100), 0);
    EXPECT_EQ(read_status().title, "Could not download");
    EXPECT_EQ(read_status().detail, "curl is needed to fetch the fan pack");
}

// The started game belongs to the user, not to a job: the end leaves it running.
TEST_F(JobChildren, EndLeavesTheStartedGameAlone)
{
    const std::string game = tmp / "bin/rallox.exe";
    std::filesystem::create_directories(tmp / "bin");
    std::filesystem::copy_file(TOOL_ARG_RECORDER, game);
    start_built_game(0, nullptr);
    ASSERT_EQ(processes_mentioning(game).size(), 1u);
    end_job_children();
    EXPECT_EQ(processes_mentioning(game).size(), 1u);
    write_file(tmp / "never", "");  // its gate: it records and ends
    EXPECT_TRUE(wait_until([&] { return processes_mentioning(game).empty(); }, 60000));
}

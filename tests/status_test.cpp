#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <string>
#include <vector>

#include "status.h"
#include "test_support.h"

// Declared first: gtest runs a file's tests in order, so this one sees the
// record as the program starts even when the whole binary runs at once.
TEST(Status, StartsAsFinishedSuccessfulJob)
{
    StatusCopy start = read_status();
    EXPECT_EQ(start.title, "");
    EXPECT_EQ(start.detail, "");
    EXPECT_EQ(start.progress, -1.0);
    EXPECT_EQ(status.ok.load(), 1);
    EXPECT_EQ(status.done.load(), 1);
    EXPECT_EQ(headless, 0);
}

TEST(Status, HeadlessEchoShowsTextsWholeWhileFieldsAreCut)
{
    const std::string long_title(300, 'T');
    const std::string long_detail(2047, 'd');
    struct Case {
        const char *title;
        const char *detail;
        std::string echo;
        std::string stored_title;
        std::string stored_detail;
    } cases[] = {
        {"Building the game", "compiling", "Building the game: compiling", "Building the game", "compiling"},
        {"Built", "", "Built", "Built", ""},                      // empty detail: no separator, field emptied
        {nullptr, "3 of 60", "3 of 60", "old title", "3 of 60"},  // detail alone keeps the title
        {"Checking", nullptr, "Checking", "Checking", "old detail"},
        {nullptr, nullptr, "", "old title", "old detail"},
        {long_title.c_str(), "x", long_title + ": x", std::string(255, 'T'), "x"},
        {"Could not link", long_detail.c_str(), "Could not link: " + long_detail, "Could not link",
         std::string(1023, 'd')},
    };

    for (const Case &c : cases) {
        SCOPED_TRACE(c.echo.substr(0, 40));
        headless = 0;
        set_status("old title", "old detail");
        headless = 1;
        LogCapture log;
        set_status(c.title, c.detail);
        headless = 0;

        EXPECT_EQ(log.lines, std::vector<std::string>{c.echo});
        StatusCopy now = read_status();
        EXPECT_EQ(now.title, c.stored_title);
        EXPECT_EQ(now.detail, c.stored_detail);
    }
}

TEST(Status, EchoOnlyWhenHeadlessIsOneAndNeverForProgress)
{
    for (unsigned char flag : {0, 2, 255}) {
        SCOPED_TRACE(int(flag));
        headless = flag;
        LogCapture log;
        set_status("Title", "detail");
        set_progress(0.5);
        EXPECT_TRUE(log.lines.empty());
        EXPECT_EQ(read_status().title, "Title");
    }

    headless = 1;
    LogCapture log;
    for (double value : {0.0, 0.25, 1.0, -1.0, -0.5}) {
        set_progress(value);
        EXPECT_EQ(read_status().progress, value);
    }
    headless = 0;
    EXPECT_TRUE(log.lines.empty());
}

// The window's view of a job: it copies the texts under the lock every
// frame, tests done, and only then reads ok. Under the thread sanitizer this
// shows the hand-over is clean:
//   cmake -S . -B build-tsan -G Ninja -DRALLOX_SANITIZE=thread
//   cmake --build build-tsan && ctest --test-dir build-tsan -j 8
TEST(Status, ReaderThatSeesDoneSeesFinalOkAndTexts)
{
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        status.done.store(0, std::memory_order_relaxed);
        status.ok.store(1, std::memory_order_relaxed);

        SDL_Thread *writer = SDL_CreateThread(
            [](void *data) -> int {
                const int round = *static_cast<int *>(data);
                char counter[16];
                for (int step = 0; step < 50; ++step) {
                    set_status("Building the game", nullptr);
                    set_status(nullptr, SDL_itoa(step, counter, 10));
                    set_progress(step / 50.0);
                }
                const bool fail = round % 2;
                set_status(fail ? "Could not link" : "Built", fail ? "round failed" : "RALLOX is ready");
                set_progress(fail ? 0.5 : 1.0);
                finish_job(fail ? 0 : 1);
                return 0;
            },
            "setup", &round);
        ASSERT_NE(writer, nullptr);

        StatusCopy seen;
        do {
            seen = read_status();  // as a frame would
        } while (status.done.load(std::memory_order_acquire) == 0);
        const int ok = status.ok.load(std::memory_order_relaxed);
        seen = read_status();

        const bool fail = round % 2;
        EXPECT_EQ(ok, fail ? 0 : 1);
        EXPECT_EQ(seen.title, fail ? "Could not link" : "Built");
        EXPECT_EQ(seen.detail, fail ? "round failed" : "RALLOX is ready");
        EXPECT_EQ(seen.progress, fail ? 0.5 : 1.0);
        SDL_WaitThread(writer, nullptr);
    }
}

// The same contract without a race: at the one moment between the two
// stores, done must still read 0 while ok already holds the job's result.
TEST(Status, FinishJobStoresOkBeforeDone)
{
    static int done_between, ok_between;
    finish_job_between_stores = [] {
        done_between = status.done.load();
        ok_between = status.ok.load();
    };
    for (int ok : {0, 1}) {
        SCOPED_TRACE(ok);
        status.done.store(0);
        status.ok.store(1 - ok);
        done_between = ok_between = -1;

        finish_job(ok);

        EXPECT_EQ(done_between, 0);
        EXPECT_EQ(ok_between, ok);
        EXPECT_EQ(status.done.load(), 1);
        EXPECT_EQ(status.ok.load(), ok);
    }
    finish_job_between_stores = nullptr;
}

#pragma once
// Job status: the one record through which a job reports to the window or
// the headless run. Title, detail and progress live under status_lock; the
// ok and done flags are hand-over points (ok first, then done, release order;
// readers test done first, acquire order).
#include <atomic>

struct SDL_Mutex;

struct SetupStatus {
    char title[256];
    char detail[1024];
    double progress;        ///< 0..1, or negative for "amount unknown"
    std::atomic<int> ok;    ///< 1 success, 0 failure; valid once done is 1
    std::atomic<int> done;  ///< 1 when the job has finished
};

extern SetupStatus status;      ///< starts as empty texts, progress -1, ok 1, done 1
extern SDL_Mutex *status_lock;  ///< created by start-up before anything else
extern unsigned char headless;  ///< 1: every title/detail change is echoed with SDL_Log

/// Stores title and/or detail (null leaves a field as it is), cut to the
/// field sizes; in headless mode echoes the texts as passed, after unlocking.
void set_status(const char *title, const char *detail);
/// Stores the progress value. Never echoed.
void set_progress(double value);
/// Ends a job: writes ok, then done = 1 (release).
void finish_job(int ok);
// Test seams: the product never calls or sets these.
/// When set, finish_job calls it between its two stores, so a test can see
/// the order in which they are made. Null in the product.
extern void (*finish_job_between_stores)();
/// The status as at program start: empty texts, progress -1, ok 1, done 1.
void reset_status();

#pragma once
// One job per user folder: a job holds an OS lock on <user_dir>/launcher.lock
// from its start to its end, so a second launcher on the same folder (a
// double click) cannot run a job over the same files. The system drops the
// lock of a process that dies. Job thread only; one job per process.

/// Runs job while holding the lock and returns its result; the lock is
/// released before returning, so that whoever then sees the job done can
/// start the next one. A lock file that cannot be opened at all locks
/// nothing and the job runs as before. When another process holds the lock,
/// returns 0 with "Another RALLOX launcher is working" set and nothing touched.
int run_holding_job_lock(int (*job)());

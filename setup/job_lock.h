#pragma once
// One job per user folder: a job holds an OS lock on <user_dir>/launcher.lock
// from its start to its end, so a second launcher on the same folder (a
// double click) cannot run a job over the same files. The system drops the
// lock of a process that dies. Job thread only; one job per process.

/// Runs job while holding the lock and returns its result; the lock is
/// released before returning, so that whoever then sees the job done can
/// start the next one. Without the lock the job does not run, and 0 is
/// returned with nothing touched: "Another RALLOX launcher is working" when
/// another process holds it, else "Could not lock the user folder" with
/// "launcher.lock: " and the system's reason (a folder or a link stands
/// there, ...) or "path too long: ...".
int run_holding_job_lock(int (*job)());

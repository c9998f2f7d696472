#pragma once
// One job per user folder: a job holds an OS lock on <user_dir>/launcher.lock
// from its start to its end, so a second launcher on the same folder (a
// double click) cannot run a job over the same files. The system drops the
// lock of a process that dies. Job thread only; one job per process.

/// 1 when the job may run: the lock is taken, or the lock file cannot be
/// opened at all (then no lock can be had and the job runs as before). 0 when
/// another process holds the lock, with "Another RALLOX launcher is working"
/// set and nothing touched.
int take_job_lock();
/// Releases the lock taken by take_job_lock, if any. Call before finish_job,
/// so that whoever sees the job done can start the next one.
void release_job_lock();

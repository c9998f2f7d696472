#pragma once
// Headless run: the whole setup on the main thread, statuses echoed to the log.

/// Runs the setup from source and returns the process exit code: 1 when the
/// job failed, or when the game it built could not be started; else 0.
int run_headless(const char *source, bool fan_pack, bool no_launch, char **argv);

#pragma once
// Headless run: the whole setup on the main thread, statuses echoed to the log.

/// Runs the setup from source and returns the process exit code (0 or 1).
int run_headless(const char *source, bool fan_pack, bool no_launch, char **argv);

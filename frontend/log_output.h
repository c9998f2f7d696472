#pragma once
// Where the launcher's log lines go. Main thread, before the first line.

/// When standard error is a file or a pipe, every log line is written there
/// (SDL's own prefixes, the platform's line end); a console or terminal keeps
/// SDL's own output. SDL's Windows log writes nothing when the process has no
/// console to attach to (started detached, by a service or a scheduled task),
/// even with its standard error sent to a file.
void log_to_redirected_standard_error();

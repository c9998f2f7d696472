#pragma once
// Start-up: the roots, the version line, the command line, the immediate
// start of a current build, and the window. Main thread, before any job.

struct CommandLine {
    bool force_window = false;         ///< "--setup"
    bool no_launch = false;            ///< "--no-launch"
    bool fan_pack = false;             ///< "--fan-pack"
    const char *source_arg = nullptr;  ///< the argument after "--setup-from"
};

/// bundle_dir from RALLOX_BUNDLE or the base path, user_dir from RALLOX_USER
/// or the platform default; creates user_dir.
void resolve_folders();
/// version_line from the bundle's VERSION (first line, 127 bytes, "unknown"
/// when unreadable) and version_number (window_state.h) from it.
void read_version_line();
CommandLine parse_command_line(int argc, char **argv);
enum class QuickStart {
    no_current_build,  ///< the window opens
    started,           ///< the game runs: exit code 0
    failed,            ///< logged "Could not start the game: <reason>": exit code 1
};
/// Starts the built game when <user_dir>/bin/VERSION equals version_line
/// and bin/rallox.exe exists.
QuickStart try_quick_start(int argc, char **argv);
/// SDL video + gamepad, FreeType with the embedded font, window and renderer
/// (window_state.h). False after logging the reason: "SDL: %s" when SDL, the
/// window or the renderer failed, or the FreeType line.
bool open_window();

#pragma once
// Starts <user_dir>/bin/rallox.exe as a detached background process with the
// launcher's arguments minus every "--setup" (at most 61). Returns at once:
// nothing waits for the game. Main thread only.

/// True when the system started the game. False when it could not (a cut or
/// refused program, a missing file, a path that does not fit), with the
/// system's reason in SDL_GetError, for the caller to report.
bool start_built_game(int argc, char **argv);

/// The title of that report.
inline constexpr char game_start_failed[] = "Could not start the game";
/// Logs "Could not start the game: <reason>" (SDL_GetError) after a failed
/// start, for the roads without a window.
void log_game_start_failure();

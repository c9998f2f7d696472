#pragma once
// Starts <user_dir>/bin/rallox.exe as a detached background process with the
// launcher's arguments minus every "--setup" (at most 61). Returns at once and
// reports nothing. Main thread only.
void start_built_game(int argc, char **argv);

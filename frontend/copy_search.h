#pragma once
// The search for a copy of the game already installed on this machine, run
// once on the main thread before the first frame. Its result is only read
// afterwards (the start screen and "Use the copy found here").
#include "setup/roots.h"

extern PathBuffer found_copy_path;  ///< the folder to set up from; empty without a hit
extern int copy_found;              ///< 1 after a hit

/// Tries, in order: <user_dir>/game; five store and launcher install folders
/// under HOME (or USERPROFILE when HOME is not set), each walked for Game.exe
/// when it exists; three fixed Windows folders, which count when they exist.
/// The first hit wins. Without HOME and USERPROFILE only the first is tried.
void find_installed_copy();

// Test seams: the product never calls or sets these.
/// No copy found.
void reset_copy_search();

#pragma once
// Folder helpers on SDL's directory enumeration. None reports an error;
// remove_tree tells whether anything is left.
#include <SDL3/SDL_filesystem.h>
#include <cstdint>

#include "roots.h"

struct GameExeSearch {
    char *out_dir;          ///< receives the folder holding Game.exe, no trailing separator
    uint64_t out_capacity;  ///< sizeof(PathBuffer)
    int32_t depth;          ///< levels below the root being listed
    int32_t found;          ///< 1 once Game.exe was found
};

/// Paths keep the platform's separators, so both '/' and '\' count.
bool is_path_separator(char c);
/// Removes exactly one trailing '/' or '\', if there is one.
void cut_trailing_separator(char *path);

/// Creates a folder and all its missing parents ('/' or '\' separators).
void create_dirs(const char *path);
/// Deletes a folder (or a file) and everything in it, depth first. Never
/// follows a symbolic link: a link is removed, not what it points at. Each
/// entry loses its read-only attribute first (Windows), which would stop its
/// removal. An entry that can't be removed stays, with the folders above it.
/// True when nothing is left at path (also when nothing was there); an empty
/// path names no folder and gives false.
bool remove_tree(const char *path);
/// Looks for Game.exe (any letter case) in root and up to three levels below.
/// 1 with out_dir filled, else 0 with out_dir untouched (also for an empty root).
int find_game_dir(const char *root, PathBuffer &out_dir);

SDL_EnumerationResult SDLCALL remove_tree_callback(void *userdata, const char *dirname, const char *fname);
SDL_EnumerationResult SDLCALL find_game_exe_callback(void *userdata, const char *dirname, const char *fname);

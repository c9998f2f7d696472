#pragma once
// Checks a copy of the game file by file against the bundle's manifest
// (builds/gog_1_0.manifest.sha256) and copies each checked file into
// <user_dir>/game, then stamps that folder with .gog-checked. Reports only
// through status. Job thread only; the manifest table is process-wide.
#include <SDL3/SDL_filesystem.h>
#include "roots.h"

struct ManifestEntry {
    DigestHex digest;   ///< the line's first 64 bytes as they stand
    char path[256];     ///< relative path as the manifest spells it, cut at 255
};

extern ManifestEntry *manifest_entries;  ///< null until loaded; kept for the process
extern int manifest_count;

struct NameMatch {
    const char *wanted;   ///< path component sought
    char real_name[256];  ///< the folder entry that matched, as the disk spells it
};

/// 1: every entry matched (and was copied unless root is the game folder),
/// stamp written. 0: failure status set.
int check_game_copy(const char *root);
/// 1 when the table holds at least one entry (loading it once), else 0
/// with the failure status set.
int load_manifest();
/// Resolves a manifest path under root, matching each component without
/// regard to case. 1 with out (1024 bytes) filled, 0 when missing.
int resolve_game_path(const char *root, const char *manifest_path, char *out);
SDL_EnumerationResult SDLCALL match_name_callback(void *userdata, const char *dirname, const char *fname);

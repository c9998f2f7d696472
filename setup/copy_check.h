#pragma once
// Checks a copy of the game file by file against the bundle's manifest
// (builds/gog_1_0.manifest.sha256) and copies each checked file into
// <user_dir>/game, then stamps that folder with .gog-checked. Reports only
// through status. Job thread only.

struct FolderListings;

/// Takes the entries in manifest order: progress i / count, then the entry's
/// path as detail, resolve, and, unless root is spelled exactly as
/// <user_dir>/game, copy to <user_dir>/game/<path>. Only a regular file (or a
/// link to one) is read. A copy goes to a temporary name beside its
/// destination, loses a read-only attribute it took from its source, is
/// hashed there and renamed over the listed name only when it matches;
/// each folder of the destination reuses an entry whose name matches without
/// regard to case, else takes the manifest's spelling ('\' written as '/'). A file that already is its own destination
/// (same device and inode), and every file when nothing is copied, is hashed where it stands. Each folder is listed
/// once per call. 1: every entry passed, stamp written (its failure ignored), progress 1. 0: the first failing entry
/// set the status; files copied so far stay, and the stamp is gone once a file in the game folder was replaced. A path
/// that does not fit its buffer fails with "Could not copy the game's files" and "path too long: <its beginning>"
/// before anything is written there. The user's copy under root is only read.
int check_game_copy(const char *root);

enum class Resolved { found, missing, too_long };
/// Resolves a manifest path under root, matching each component without
/// regard to case against the folder listings (read on first use). found with
/// out (1024 bytes) filled; too_long when the path on disk does not fit out
/// (out then holds its beginning).
Resolved resolve_game_path(FolderListings &listings, const char *root, const char *manifest_path, char *out);

#pragma once
// Helpers around the synthetic game copy (tools/make_game_copy.cpp) for the
// tests of the copy check, the installer stage and later the setup job.
#include <string>
#include <vector>

struct ManifestLine {
    std::string digest;
    std::string path;
};

/// Runs make-game-copy with args; fails the current test when it fails.
void make_game_copy(const std::vector<std::string> &args);
/// The entries of a manifest written by make-game-copy, in file order.
std::vector<ManifestLine> read_manifest(const std::string &path);
/// Where the bundle keeps its manifest.
std::string manifest_path(const std::string &bundle);
/// Points bundle_dir and user_dir at the given folders, sets version_line and
/// drops any manifest loaded before, so the next check reads the file again.
void use_roots(const std::string &bundle, const std::string &user);
/// SHA-256 of bytes as lowercase hex.
std::string sha256_hex(const std::string &bytes);

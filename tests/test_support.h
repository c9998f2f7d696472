#pragma once
// Shared test helpers: scoped temporary folders, small file helpers, and a
// child-process runner (through SDL, with an environment of its own).
#include <map>
#include <string>
#include <vector>

#include "tool_paths.h"

/// A fresh folder under /tmp, removed with everything in it at scope end.
struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    std::string operator/(const std::string &relative) const { return path + "/" + relative; }
};

/// Writes bytes to path, creating parent folders.
void write_file(const std::string &path, const std::string &bytes);
/// Whole file, or "<missing>" when it cannot be read.
std::string read_file(const std::string &path);
bool exists(const std::string &path);

struct RunResult {
    int exit_code = -1;
    std::string output;  ///< stdout and stderr merged
};

/// Runs args[0] with args, the current environment plus env (an empty value
/// removes a variable), stdout+stderr captured. Blocks until it ends.
RunResult run_program(const std::vector<std::string> &args, const std::map<std::string, std::string> &env = {});

/// Starts args[0] like run_program but returns at once (output captured and
/// discarded unless read); null when it cannot be started.
struct SDL_Process;
SDL_Process *start_program(const std::vector<std::string> &args, const std::map<std::string, std::string> &env = {});

/// SHA-256 of every regular file below root, keyed by relative path, for
/// proving that a tree was left untouched.
std::map<std::string, std::string> hash_tree(const std::string &root);

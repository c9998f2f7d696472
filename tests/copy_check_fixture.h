#pragma once
// What the copy-check tests share: manifest lines, the game folder of a
// test's user folder, and the stamp the check adds.
#include <map>
#include <string>

#include "game_copy_fixture.h"
#include "roots.h"
#include "test_support.h"

inline std::string line(const std::string &digest, const std::string &path) { return digest + "  " + path; }

inline std::string game_dir(const TempDir &tmp) { return tmp / "user/game"; }

/// A bundle and user folder in tmp, with the manifest text given.
inline void use_manifest(const TempDir &tmp, const std::string &text)
{
    write_file(manifest_path(tmp / "bundle"), text);
    use_roots(tmp / "bundle", tmp / "user");
}

/// tree (relative path to digest) with the stamp the check writes.
inline std::map<std::string, std::string> with_stamp(std::map<std::string, std::string> tree)
{
    tree[".gog-checked"] = sha256_hex(version_line);
    return tree;
}

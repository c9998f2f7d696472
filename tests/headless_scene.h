#pragma once
// The headless end-to-end scene: a bundle made of the stand-ins with a small
// build, a synthetic store copy (a folder and a stand-in installer) and a
// user folder, all under one temporary folder; and readers of the log.
#include <map>
#include <string>
#include <vector>

#include "test_support.h"

extern const char *const kVersion;  ///< the scene bundle's version line

struct Scene {
    TempDir tmp;
    std::string bundle = tmp / "bundle";
    std::string user = tmp / "user";
    std::string store = tmp / "store";        ///< the user's own copy, only ever read
    std::string game_log = tmp / "game.log";  ///< where the stand-in game writes its line

    Scene();
    /// The digest of the funcs.h that the bundle's translator makes of this copy.
    std::string translation_digest();
    /// Runs the launcher with options and the scene's environment.
    RunResult launch(const std::vector<std::string> &options);
    std::map<std::string, std::string> environment() const;
    /// The game's lines: waits for a whole line when one is expected.
    std::string game_lines(bool expect_some) const;
};

/// The lines of text without their line ends (LF, or CR LF as SDL_Log ends them on Windows).
std::vector<std::string> lines_of(const std::string &text);
/// True when some line of output is wanted (line ends aside).
bool has_line(const std::string &output, const std::string &wanted);
std::string last_line(const std::string &output);
/// A failed run ends with one "setup failed: title: detail" record (a detail
/// may span lines), starts nothing and exits with 1.
void expect_failure(const RunResult &r, const Scene &s, const std::string &title_and_detail_prefix);

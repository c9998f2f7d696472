// The installed-copy search on Windows: USERPROFILE as Windows sets it, a
// file system that does not tell letter case apart, and the install folders
// on drive C:, which Wine's C: drive makes real. Those are shared by every
// program of the prefix, so CTest runs this alone (RUN_SERIAL).
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "copy_search.h"
#include "roots.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

const char *const kDriveFolders[] = {"C:/GOG Games", "C:/Program Files (x86)/GOG Galaxy",
                                     "C:/Program Files (x86)/GOG.com"};

void remove_drive_folders()
{
    for (const char *folder : kDriveFolders) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
}

std::string search()
{
    find_installed_copy();
    return copy_found == 1 ? std::string(found_copy_path) : "<none>";
}

}  // namespace

TEST(WindowsCopySearch, FirstHitInOrder)
{
    struct Case {
        const char *name;
        std::vector<std::string> files;        // below the temp root
        std::vector<std::string> drive_files;  // absolute, on drive C:
        const char *home;                      // relative to the temp root; null: unset
        const char *profile;
        bool home_backslashed;
        // "<none>", a path on drive C:, or "~" (the home folder as given) or
        // "@" (the user folder) and the rest; "|below" marks a folder that
        // find_game_dir walked into, spelled as the listing spells it.
        std::string expected;
    };
    // A row a case reads better than a line a field.
    // clang-format off
    const Case cases[] = {
        {"the user folder's copy comes first", {"user/game/data/Game.exe"}, {"C:/GOG Games/RALLOX/readme.txt"},
         "home", nullptr, false, "@/game|data"},
        {"USERPROFILE without HOME, as Windows sets them", {"profile/GOG Games/RALLOX/Game.exe"}, {}, nullptr,
         "profile", false, "~/GOG Games/RALLOX"},
        {"a profile folder written with backslashes", {"profile/Games/Heroic/RALLOX/bin/Game.exe"}, {}, nullptr,
         "profile", true, "~/Games/Heroic/RALLOX|bin"},
        {"other letter case on disk is the same folder", {"home/gog games/rallox/GAME.EXE"}, {}, "home", nullptr,
         false, "~/GOG Games/RALLOX"},
        {"a home install comes before drive C:", {"home/GOG Games/Rallox/Game.exe"},
         {"C:/GOG Games/RALLOX/Game.exe"}, "home", nullptr, false, "~/GOG Games/RALLOX"},
        {"drive C: counts when it exists, Game.exe or not", {}, {"C:/GOG Games/RALLOX/readme.txt"}, "home",
         nullptr, false, "C:/GOG Games/RALLOX"},
        {"the store client's folder", {}, {"C:/Program Files (x86)/GOG Galaxy/Games/RALLOX/Game.exe"}, nullptr,
         "profile", false, "C:/Program Files (x86)/GOG Galaxy/Games/RALLOX"},
        {"a file at the last candidate", {}, {"C:/Program Files (x86)/GOG.com/RALLOX"}, "home", nullptr, false,
         "C:/Program Files (x86)/GOG.com/RALLOX"},
        {"neither HOME nor USERPROFILE: drive C: is not tried", {}, {"C:/GOG Games/RALLOX/Game.exe"}, nullptr,
         nullptr, false, "<none>"},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        remove_drive_folders();
        TempDir scratch;
        SDL_strlcpy(user_dir, (scratch / "user").c_str(), sizeof user_dir);
        for (const std::string &file : c.files)
            write_file(scratch / file, "");
        for (const std::string &file : c.drive_files)
            write_file(file, "");
        auto folder = [&](const char *relative) -> std::optional<std::string> {
            if (!relative)
                return std::nullopt;
            const std::string path = scratch / relative;
            return c.home_backslashed ? backslashed(path) : path;
        };
        ScopedEnv env({{"HOME", folder(c.home)}, {"USERPROFILE", folder(c.profile)}});

        std::string expected = c.expected;
        if (expected[0] == '~' || expected[0] == '@') {
            const std::string base = expected[0] == '@' ? scratch / "user" : *folder(c.home ? c.home : c.profile);
            const size_t bar = expected.find('|');
            const std::string candidate = base + expected.substr(1, bar == std::string::npos ? bar : bar - 1);
            expected = bar == std::string::npos ? candidate : listed_below(candidate, expected.substr(bar + 1));
        }
        EXPECT_EQ(search(), expected);
    }
    remove_drive_folders();
}

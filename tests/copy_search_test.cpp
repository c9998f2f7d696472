#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <filesystem>
#include <map>
#include <string>

#include "copy_search.h"
#include "roots.h"
#include "test_support.h"

namespace {

struct CopySearch : testing::Test {
    std::string search()
    {
        find_installed_copy();
        return copy_found == 1 ? std::string(found_copy_path) : copy_found == 0 ? "<none>" : "<unset>";
    }
};

}  // namespace

TEST_F(CopySearch, FirstHitInOrder)
{
    struct Case {
        const char *name;
        std::vector<std::string> files;  // below the temp root
        const char *home;                // relative to the temp root; null: unset
        const char *profile;
        std::string expected;  // relative to the temp root, or "<none>"
    };
    const Case cases[] = {
        {"the user folder's copy comes first",
         {"user/game/data/Game.exe", "home/GOG Games/RALLOX/Game.exe"},
         "home",
         nullptr,
         "user/game/data"},
        {"home store install", {"home/GOG Games/RALLOX/Game.exe"}, "home", nullptr, "home/GOG Games/RALLOX"},
        {"a candidate without Game.exe is passed over",
         {"home/GOG Games/RALLOX/readme.txt", "home/Games/Heroic/RALLOX/x/game.exe"},
         "home",
         nullptr,
         "home/Games/Heroic/RALLOX/x"},
        {"a file at a candidate's path is passed over",
         {"home/GOG Games/RALLOX", "home/Games/rallox/drive_c/GOG Games/RALLOX/Game.exe"},
         "home",
         nullptr,
         "home/Games/rallox/drive_c/GOG Games/RALLOX"},
        {"USERPROFILE when HOME is not set",
         {"profile/GOG Games/Rallox/Game.exe"},
         nullptr,
         "profile",
         "profile/GOG Games/Rallox"},
        {"USERPROFILE is not looked at when HOME is set",
         {"profile/GOG Games/RALLOX/Game.exe"},
         "home",
         "profile",
         "<none>"},
        {"neither set: only the user folder", {"user/game/Game.exe"}, nullptr, nullptr, "user/game"},
        {"neither set and no copy there", {"profile/GOG Games/RALLOX/Game.exe"}, nullptr, nullptr, "<none>"},
        // The drive C: folders are relative paths here, found in the working
        // folder (the temp root); a hit there is the candidate as written.
        {"drive C: after the home candidates, its content unseen",
         {"C:/GOG Games/RALLOX/readme.txt"},
         "home",
         nullptr,
         "C:/GOG Games/RALLOX"},
        {"a home copy comes before drive C:",
         {"C:/GOG Games/RALLOX/Game.exe", "home/GOG Games/Rallox/Game.exe"},
         "home",
         nullptr,
         "home/GOG Games/Rallox"},
        {"drive C: candidates in order",
         {"C:/Program Files (x86)/GOG.com/RALLOX/Game.exe", "C:/Program Files (x86)/GOG Galaxy/Games/RALLOX/x"},
         "home",
         nullptr,
         "C:/Program Files (x86)/GOG Galaxy/Games/RALLOX"},
        {"the store's own folder last",
         {"C:/Program Files (x86)/GOG.com/RALLOX/Game.exe"},
         nullptr,
         "profile",
         "C:/Program Files (x86)/GOG.com/RALLOX"},
        {"a file at a drive C: candidate is the hit", {"C:/GOG Games/RALLOX"}, "home", nullptr, "C:/GOG Games/RALLOX"},
        {"neither set: drive C: is not tried either", {"C:/GOG Games/RALLOX/Game.exe"}, nullptr, nullptr, "<none>"},
    };
    const std::filesystem::path working_folder = std::filesystem::current_path();
    for (const Case &c : cases) {
        TempDir scratch;
        SDL_strlcpy(user_dir, (scratch / "user").c_str(), sizeof user_dir);
        for (const std::string &file : c.files)
            write_file(scratch / file, "");
        // HOME and USERPROFILE as given; null unsets.
        ScopedEnv env({{"HOME", c.home ? std::optional(scratch / c.home) : std::nullopt},
                       {"USERPROFILE", c.profile ? std::optional(scratch / c.profile) : std::nullopt}});
        found_copy_path[0] = '\0';
        copy_found = -1;
        std::filesystem::current_path(scratch.path);
        const std::string found = search();
        std::filesystem::current_path(working_folder);

        const bool as_written = c.expected == "<none>" || c.expected.rfind("C:/", 0) == 0;
        EXPECT_EQ(found, as_written ? c.expected : scratch / c.expected) << c.name;
    }
}

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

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

} // namespace

TEST_F(CopySearch, FirstHitInOrder)
{
    struct Case {
        const char *name;
        std::vector<std::string> files;  // below the temp root
        const char *home;                // relative to the temp root; null: unset
        const char *profile;
        std::string expected;            // relative to the temp root, or "<none>"
    };
    const Case cases[] = {
        {"the user folder's copy comes first",
         {"user/game/data/Game.exe", "home/GOG Games/RALLOX/Game.exe"}, "home", nullptr, "user/game/data"},
        {"home store install", {"home/GOG Games/RALLOX/Game.exe"}, "home", nullptr, "home/GOG Games/RALLOX"},
        {"a candidate without Game.exe is passed over",
         {"home/GOG Games/RALLOX/readme.txt", "home/Games/Heroic/RALLOX/x/game.exe"}, "home", nullptr,
         "home/Games/Heroic/RALLOX/x"},
        {"a file at a candidate's path is passed over",
         {"home/GOG Games/RALLOX", "home/Games/rallox/drive_c/GOG Games/RALLOX/Game.exe"}, "home", nullptr,
         "home/Games/rallox/drive_c/GOG Games/RALLOX"},
        {"USERPROFILE when HOME is not set", {"profile/GOG Games/Rallox/Game.exe"}, nullptr, "profile",
         "profile/GOG Games/Rallox"},
        {"USERPROFILE is not looked at when HOME is set", {"profile/GOG Games/RALLOX/Game.exe"}, "home", "profile",
         "<none>"},
        {"neither set: only the user folder", {"user/game/Game.exe"}, nullptr, nullptr, "user/game"},
        {"neither set and no copy there", {"profile/GOG Games/RALLOX/Game.exe"}, nullptr, nullptr, "<none>"},
    };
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

        const std::string expected = c.expected == "<none>" ? c.expected : scratch / c.expected;
        EXPECT_EQ(search(), expected) << c.name;
    }
}

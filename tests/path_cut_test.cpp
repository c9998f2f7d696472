// A path too long for its buffer is a failure, never a shorter name: each
// stage fails with its own title and "path too long: <the beginning that
// fit>", and nothing is written, removed or run under that beginning.
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "compile.h"
#include "copy_check.h"
#include "fan_pack.h"
#include "game_copy_fixture.h"
#include "installer.h"
#include "link.h"
#include "paths.h"
#include "roots.h"
#include "setup_job.h"
#include "status.h"
#include "test_support.h"
#include "translate.h"

namespace fs = std::filesystem;

namespace {

// Set for each case: the copy that the check looks at, and the installer.
std::string copy_root;
// The installer's path, which unpack_the_installer hands to the unpack stage.
std::string installer;

// Wraps check_game_copy in the int(*)() signature that every case's stage uses, reading the
// copy_root set for that case.
int check_the_copy() { return check_game_copy(copy_root.c_str()); }

// Copies the case's installer into the global source_path, cut to its size by SDL_strlcpy, before
// unpack_installer reads it.
int unpack_the_installer()
{
    SDL_strlcpy(source_path, installer.c_str(), sizeof source_path);
    return unpack_installer();
}

// Creates a folder below base whose path is exactly length bytes long.
std::string folder_of_length(const std::string &base, size_t length)
{
    std::string path = base;
    while (path.size() < length) {
        const size_t room = length - path.size() - 1;  // after the separator
        // Names are at most 200 bytes. If taking 200 would leave exactly one byte, that byte could
        // only be a bare separator, so 150 is taken instead. For example, room 201 takes 150 and
        // leaves room 50 for the next name.
        const size_t take = room <= 200 ? room : (room - 200 >= 2 ? 200 : 150);
        path += "/" + std::string(take, 'p');
    }
    // Makes every level at once, so the returned folder exists before anything is written below
    // it.
    fs::create_directories(path);
    return path;
}

}  // namespace

// The 1018-byte folder plus a separator is 1019 bytes, so "abcd" makes 1023 and "abcde" makes
// 1024. The cases therefore assume a 1024-byte PathBuffer with room for the terminating NUL.
TEST(JoinPath, ReportsWhetherTheWholePathFit)
{
    const std::string folder(1018, 'f');
    const struct {
        std::string name;
        bool fits;
    } cases[] = {{"abcd", true}, {"abcde", false}, {std::string(2000, 'n'), false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.size());
        const std::string whole = folder + "/" + c.name;
        PathBuffer joined;
        EXPECT_EQ(join_path(joined, folder.c_str(), c.name.c_str()), c.fits);
        // Even when the join fails, the buffer holds the beginning that fit, NUL-terminated. That
        // beginning is the name the stage test guards.
        EXPECT_EQ(std::string(joined), whole.substr(0, sizeof joined - 1));

        // join_listed_path takes a folder that already ends in its separator and an explicit
        // buffer size, and must report the same fit.
        const std::string listed = folder + "/";
        EXPECT_EQ(join_listed_path(joined, sizeof joined, listed.c_str(), c.name.c_str()), c.fits);
        EXPECT_EQ(std::string(joined), whole.substr(0, sizeof joined - 1));
    }
}

TEST(PathTooLong, EachStageFailsWithItsTitleAndWritesNothingUnderTheBeginning)
{
    enum Long { user, bundle, source };
    const std::string entry = "data/maps/track01.dat";
    const std::string game_bytes = "MZ the game";
    const struct {
        const char *name;
        Long which;            // the folder made long
        std::string relative;  // joined to it, one byte too long for a path buffer
        int (*stage)();
        const char *title;
        bool beginning_is_folder = false;
    } cases[] = {
        {"manifest", bundle, "builds/gog_1_0.manifest.sha256", check_the_copy, "The download is incomplete"},
        {"copy check: stamp", user, "game/.gog-checked", check_the_copy, "Could not copy the game's files"},
        {"copy check: destination", user, "game/" + entry, check_the_copy, "Could not copy the game's files"},
        {"copy check: the copy itself", source, entry, check_the_copy, "Could not copy the game's files"},
        {"checked copy in place", user, "game/.gog-checked", prepare_game_copy, "Could not copy the game's files"},
        {"unpack folder", user, "build/unpack", unpack_the_installer, "Could not unpack the installer", true},
        {"translation", user, "build/zig-cache", translate_game, "Translating failed"},
        {"digest check", user, "build/gen/funcs.h", check_translation, "The translation doesn't match this download"},
        {"compilation: sources", user, "build/gen/code_000.c", compile_units, "Compiling failed"},
        {"compilation: compiler", bundle, "zig/zig.exe", compile_units, "Compiling failed"},
        {"link: game", user, "bin/rallox.exe", link_game, "Linking failed"},
        {"link: library", bundle, "lib/nvsdk_ngx_d.lib", link_game, "Linking failed"},
        {"helper files", user, "bin/README.txt", copy_helper_files, "Could not copy the game's helper files"},
        {"fan-pack list", bundle, "fanpack.txt", run_fan_pack_job, "The fan pack's list is missing from this download"},
        {"fan-pack archive", user, "mods/cars.tar", run_fan_pack_job, "Could not download the fan pack"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        std::string folders[] = {tmp / "user", tmp / "bundle", tmp / "copy"};
        std::string &long_folder = folders[c.which];
        // The folder is sized so that folder, separator and relative together take exactly
        // sizeof(PathBuffer) bytes, one more than a buffer holds with its NUL. For example, 1024 -
        // 1 - 21 gives a 1002-byte folder for the entry.
        long_folder = folder_of_length(long_folder, sizeof(PathBuffer) - 1 - c.relative.size());
        const std::string whole = long_folder + "/" + c.relative;
        ASSERT_EQ(whole.size(), sizeof(PathBuffer));
        const std::string &user_folder = folders[user], &bundle_folder = folders[bundle];
        copy_root = folders[source];
        installer = tmp / "setup_rallox.exe";

        // Every case gets the same inputs: game file, manifest with its digest, helper file,
        // fan-pack list and installer. Each stage can then get as far as its long path.
        write_file(copy_root + "/" + entry, game_bytes);
        write_file(manifest_path(bundle_folder), sha256_hex(game_bytes) + "  " + entry + "\n");
        write_file(bundle_folder + "/bin/README.txt", "helper");
        write_file(bundle_folder + "/fanpack.txt", std::string(64, 'a') + " 10 cars.tar\n");
        write_file(installer, "an installer");
        use_roots(bundle_folder, user_folder);
        // Clears any installer path left by an earlier case, so only unpack_the_installer sets it.
        source_path[0] = '\0';

        // What a cut join would have named: the whole path less its last byte.
        const std::string beginning = whole.substr(0, sizeof(PathBuffer) - 1);
        // Plants a file, or a folder holding one, at the cut name. Any write, removal or run there
        // would change the tree compared below.
        write_file(c.beginning_is_folder ? beginning + "/kept.txt" : beginning, "kept");
        const auto before = tree_entries(tmp.path);

        HeadlessEcho echo;
        // A stage returns 0 when it fails.
        EXPECT_EQ(c.stage(), 0);

        const std::string detail = "path too long: " + beginning;
        ASSERT_FALSE(echo.lines.empty());
        EXPECT_EQ(echo.lines.back(), std::string(c.title) + ": " + detail);
        EXPECT_EQ(read_status().title, c.title);
        // The status keeps only what fits in status.detail, so the long detail is compared cut to
        // that size.
        EXPECT_EQ(read_status().detail, detail.substr(0, sizeof status.detail - 1));
        EXPECT_EQ(tree_entries(tmp.path), before);
    }
}

// The Windows side of the platform seam, in process: the default user
// folder, one file under many spellings, reparse points in a tree to remove
// and the tags that make one a link, the fan pack's failures through the
// stand-in curl and tar, and attributes that the system's copy carries over.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "copy_check.h"
#include "fan_pack.h"
#include "fan_pack_registration.h"
#include "folders.h"
#include "game_copy_fixture.h"
#include "link.h"
#include "paths.h"
#include "platform.h"
#include "roots.h"
#include "status.h"
#include "test_support.h"
#include "user_folder.h"

namespace {

std::string upper(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(SDL_toupper(static_cast<unsigned char>(c)));
    return text;
}

// The pack of the fan-pack cases: cars.tar, holding Cars/a.txt ("car"),
// made by the stand-in tar in server. Returns its line in the list.
std::string serve_cars_archive(const TempDir &server)
{
    TempDir stage;
    write_file(stage / "Cars/a.txt", "car");
    const RunResult tar = run_program({"tar", "-cf", server / "cars.tar", "-C", stage.path, "Cars"});
    EXPECT_EQ(tar.exit_code, 0) << tar.output;
    return sha256_hex(read_file(server / "cars.tar")) + " 10240 cars.tar";
}

// Makes bundle the bundle folder, listing entries below server's file:// base.
void list_fan_pack(const TempDir &bundle, const TempDir &server, const std::string &entries)
{
    SDL_strlcpy(bundle_dir, bundle.path.c_str(), sizeof bundle_dir);
    write_file(bundle / "fanpack.txt", "url file://" + server.path + "\n" + entries + "\n");
}

}  // namespace

TEST(WindowsUserFolder, AppDataElseTheRoamingFolderItWouldName)
{
    const char *appdata = SDL_getenv("APPDATA");
    ASSERT_NE(appdata, nullptr) << "Windows sets APPDATA for every session";
    const std::string roaming = appdata;
    struct Case {
        const char *name;
        std::optional<std::string> appdata;
        std::string expected;
    } cases[] = {
        {"set", "D:\\Profiles\\Ann\\Roaming", "D:\\Profiles\\Ann\\Roaming/rallox-native"},
        {"set and empty", "", "/rallox-native"},
        // A stripped environment still finds the account's own folder.
        {"unset", std::nullopt, roaming + "/rallox-native"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv env({{"APPDATA", c.appdata}});
        PathBuffer out;
        default_user_dir(out);
        EXPECT_EQ(std::string(out), c.expected);
    }
}

TEST(WindowsSameFile, OneFileUnderEverySpelling)
{
    TempDir tmp;
    write_file(tmp / "Game/Data/Car.dat", "car");
    write_file(tmp / "Game/Data/Other.dat", "car");
    const std::string file = tmp / "Game/Data/Car.dat";
    const struct {
        std::string other;
        bool same;
    } cases[] = {
        {file, true},
        {backslashed(file), true},
        {upper(file), true},
        {tmp / "Game/./Data/../Data//car.DAT", true},
        {tmp / "Game/Data/Other.dat", false},  // same bytes, another file
        {tmp / "Game/Data", false},
        {tmp / "Game/Data/Missing.dat", false},
    };
    // Wine's volumes give the 128-bit file id (as NTFS and ReFS do), so the
    // rows compare those ids.
    HANDLE handle = CreateFileA(file.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    FILE_ID_INFO id;
    EXPECT_TRUE(GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id));
    CloseHandle(handle);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.other);
        EXPECT_EQ(same_file(file.c_str(), c.other.c_str()), c.same);
    }
    EXPECT_FALSE(same_file((tmp / "missing").c_str(), (tmp / "missing").c_str()));
}

// The game folder chosen in a dialog comes back in the system's spelling;
// checked from there, every file would be copied onto itself and, without
// the same-file test, truncated. The manifest's own spellings differ in
// letter case from the disk's, which names the same files here too.
TEST(WindowsCopyCheck, GameFolderUnderAnotherSpellingStaysIntact)
{
    for (const char *spelling : {"backslashes", "upper case", "backslashes and a trailing one"}) {
        SCOPED_TRACE(spelling);
        TempDir tmp;
        const std::string game = tmp / "user/game";
        make_game_copy({"--out", game, "--files", "60", "--manifest", manifest_path(tmp / "bundle")});
        use_roots(tmp / "bundle", tmp / "user");
        const auto before = hash_tree(game);
        std::string root = backslashed(game);
        if (std::string(spelling) == "upper case")
            root = upper(game);
        else if (std::string(spelling) != "backslashes")
            root += "\\";

        EXPECT_EQ(check_game_copy(root.c_str()), 1) << status.title << ": " << status.detail;

        auto after = hash_tree(game);
        after.erase(".gog-checked");
        EXPECT_EQ(after, before);
        EXPECT_EQ(read_file(game + "/.gog-checked"), version_line);
    }
}

// Links to folders made on the Linux side (make_link_fixture.cmake): Wine
// shows them as reparse points, as Windows shows its symbolic links and
// junctions. (Links to files Wine shows as the files themselves, so they
// can't stand in for Windows's links here.)
TEST(WindowsRemoveTree, NeverFollowsAReparsePoint)
{
    const std::string dir = LINK_FIXTURE_DIR;
    ASSERT_TRUE(exists(dir + "/tree/a/link")) << "the link fixture runs first";
    EXPECT_TRUE(path_is_link((dir + "/tree/a/link").c_str()));
    EXPECT_TRUE(path_is_link(backslashed(dir + "/tree/a/link\\").c_str()));
    EXPECT_FALSE(path_is_link((dir + "/tree/a").c_str()));
    EXPECT_FALSE(path_is_link((dir + "/outside/keep.txt").c_str()));

    remove_tree((dir + "/tree").c_str());
    remove_tree((dir + "/unpack/").c_str());

    EXPECT_EQ(read_file(dir + "/outside/keep.txt"), "precious");
    EXPECT_EQ(read_file(dir + "/outside/sub/deep.txt"), "precious too");
    EXPECT_FALSE(exists(dir + "/tree/a/b/c.txt"));
    EXPECT_FALSE(exists(dir + "/tree/top.txt"));
}

// The stand-in curl found on the search path, failing as the real one does:
// the archive stays when it is damaged or is no tar archive.
TEST(WindowsFanPack, DamagedOrUnreadableArchivesFromAFileBase)
{
    TempDir bundle, user, server;
    SDL_strlcpy(user_dir, user.path.c_str(), sizeof user_dir);
    const std::string cars = serve_cars_archive(server);
    write_file(server / "junk.tar", std::string(4096, 'x'));
    const std::string junk = sha256_hex(read_file(server / "junk.tar"));
    struct Case {
        const char *name;
        std::string entry;
        std::string title, detail_part, left_over;
    } cases[] = {
        {"damaged", std::string(64, '0') + " 10240 cars.tar", "The download was damaged", "cars.tar", "cars.tar"},
        {"no tar archive", junk + " 4096 junk.tar", "Could not unpack the fan pack",
         "This does not look like a tar archive", "junk.tar"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        list_fan_pack(bundle, server, cars + "\n" + c.entry);

        EXPECT_EQ(run_fan_pack_job(), 0);

        EXPECT_EQ(std::string(status.title), c.title);
        EXPECT_NE(std::string(status.detail).find(c.detail_part), std::string::npos) << status.detail;
        EXPECT_EQ(read_file(user / "mods/Cars/a.txt"), "car");
        EXPECT_TRUE(exists(user / ("mods/" + c.left_over)));
        EXPECT_EQ(exists(user / "mods/cars.tar"), c.left_over == "cars.tar");
        EXPECT_FALSE(exists(user / "mods.txt"));
    }
}

// Links made on the Linux side (make_link_fixture.cmake), shown by Wine as
// reparse points, as Windows shows its symbolic links and junctions: one
// inside mods stops the job before any download and stays as it was; mods
// itself a link is walked inside, and the pack unpacked where it points.
TEST(WindowsFanPack, LinkInModsStopsTheJobAndModsMayBeALink)
{
    const std::string dir = LINK_FIXTURE_DIR;
    ASSERT_TRUE(exists(dir + "/fan-user/mods/Cars/old.txt")) << "the link fixture runs first";
    TempDir bundle, server;
    list_fan_pack(bundle, server, serve_cars_archive(server));
    const auto outside = hash_tree(dir + "/outside");

    SDL_strlcpy(user_dir, (dir + "/fan-user").c_str(), sizeof user_dir);
    EXPECT_EQ(run_fan_pack_job(), 0);
    EXPECT_EQ(std::string(status.title), "Could not download the fan pack");
    EXPECT_EQ(std::string(status.detail), "not a plain file or folder: mods/Cars/evil");
    EXPECT_TRUE(path_is_link((dir + "/fan-user/mods/Cars/evil").c_str()));
    EXPECT_FALSE(exists(dir + "/fan-user/mods/cars.tar"));

    SDL_strlcpy(user_dir, (dir + "/linked-user").c_str(), sizeof user_dir);
    EXPECT_EQ(run_fan_pack_job(), 1) << status.title << ": " << status.detail;
    EXPECT_EQ(read_file(dir + "/other-drive/mods/Cars/a.txt"), "car");
    EXPECT_TRUE(path_is_link((dir + "/linked-user/mods").c_str()));

    EXPECT_EQ(hash_tree(dir + "/outside"), outside);
}

// Below a user folder written \\?\..., which the system takes as it stands,
// mods.txt names the fan pack's folders with '\' alone, as the game opens them.
TEST(WindowsFanPack, RegisteredBelowAUserFolderWrittenWithTheLongPathPrefix)
{
    TempDir tmp;
    const std::string user = "\\\\?\\" + backslashed(tmp / "user");
    create_dirs(user.c_str());
    SDL_strlcpy(user_dir, user.c_str(), sizeof user_dir);

    register_fan_pack((user + "\\mods").c_str());

    EXPECT_EQ(read_file(tmp / "user/mods.txt"),
              "# RALLOX: folders of fan cars and maps, one per line\n"
              "cars " +
                  user +
                  "\\mods\\Cars\n"
                  "maps " +
                  user + "\\mods\\Maps\n");
    EXPECT_EQ(read_file(tmp / "user/options.txt"), "\nmods = on\n");
}

// Below a root written \\?\..., which the system takes as it stands, a
// trailing '\' is the root's separator: a second one would make every path
// below it one that no call opens ("launcher.lock: Invalid name").
TEST(WindowsPaths, LongPathRootWithATrailingSeparatorJoinsWithOne)
{
    const struct {
        const char *folder, *name, *joined;
    } cases[] = {
        {"\\\\?\\C:\\Users\\ann", "launcher.lock", "\\\\?\\C:\\Users\\ann\\launcher.lock"},
        {"\\\\?\\C:\\Users\\ann\\", "launcher.lock", "\\\\?\\C:\\Users\\ann\\launcher.lock"},
        {"\\\\?\\C:\\Users\\ann\\", "bin/VERSION", "\\\\?\\C:\\Users\\ann\\bin\\VERSION"},
        {"\\\\?\\D:\\", "mods", "\\\\?\\D:\\mods"},
        // Elsewhere the system takes "\\/" as one separator.
        {"C:\\Users\\ann\\", "mods", "C:\\Users\\ann\\/mods"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder);
        PathBuffer joined;
        EXPECT_TRUE(join_path(joined, c.folder, c.name));
        EXPECT_STREQ(joined, c.joined);
    }
}

// Windows's own curl and tar read their arguments through the ANSI code
// page, as the stand-ins do: a user folder whose name lies outside it (here
// outside every ANSI code page) reaches them only as their working folder,
// never in an argument. The pack installs below the user folder spelled
// with a drive letter, written \\?\..., and so with a trailing '\'; the
// job takes its lock there too.
TEST(WindowsFanPack, UserFolderOutsideTheAnsiCodePage)
{
    TempDir tmp, bundle, server;
    list_fan_pack(bundle, server, serve_cars_archive(server));
    const std::string folder = backslashed(tmp / "Игрок 玩家"), long_path = "\\\\?\\" + folder;
    const struct {
        std::string user, mods;  // as given, and mods as the job names it
        const char *separator;   // below mods
    } cases[] = {
        {folder, folder + "/mods", "/"},
        {long_path, long_path + "\\mods", "\\"},
        {long_path + "\\", long_path + "\\mods", "\\"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.user);
        remove_tree(folder.c_str());
        create_dirs(c.user.c_str());
        SDL_strlcpy(user_dir, c.user.c_str(), sizeof user_dir);

        EXPECT_EQ(run_job_thread(fan_pack_thread), 1) << status.title << ": " << status.detail;

        EXPECT_EQ(read_file(folder + "/mods/Cars/a.txt"), "car");
        EXPECT_FALSE(exists(folder + "/mods/cars.tar"));
        EXPECT_EQ(read_file(folder + "/mods.txt"), "# RALLOX: folders of fan cars and maps, one per line\ncars " +
                                                       c.mods + c.separator + "Cars\nmaps " + c.mods + c.separator +
                                                       "Maps\n");
        const std::string log = read_file(folder + "/setup.log");
        EXPECT_NE(log.find("# working folder: " + c.mods + "\n"), std::string::npos) << log;
    }
}

// A read-only leftover at an archive's path (an old download, or a file in
// a folder of that name) loses the attribute and goes before curl writes
// there. Wine run by root writes over a read-only file, which Windows
// refuses: CTest runs this case once more without root's rights over files.
TEST(WindowsFanPack, ReadOnlyLeftoversAtTheArchivePathAreReplaced)
{
    TempDir user, bundle, server;
    SDL_strlcpy(user_dir, user.path.c_str(), sizeof user_dir);
    list_fan_pack(bundle, server, serve_cars_archive(server));
    const std::string archive = user / "mods/cars.tar";
    for (const std::string &left : {archive, archive + "/sub/old.txt"}) {
        SCOPED_TRACE(left);
        write_file(left, "left over");
        for (std::string path = left; path != user / "mods"; path = path.substr(0, path.rfind('/')))
            ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY)) << path;

        EXPECT_EQ(run_fan_pack_job(), 1) << status.title << ": " << status.detail;

        EXPECT_EQ(read_file(user / "mods/Cars/a.txt"), "car");
        EXPECT_FALSE(exists(archive));
    }
}

// Files of an installed copy may carry the read-only attribute (a copy from
// a disc, or one the user protected), which the system's copy keeps and
// which stops a file's removal and replacement. The game folder gets none:
// a check copies again over its earlier copies and over a read-only leftover
// of a killed copy, drops such a leftover when it checks in place, and the
// folder can be removed.
TEST(WindowsCopyCheck, ReadOnlySourceFilesLeaveNoReadOnlyFileInTheGameFolder)
{
    TempDir tmp;
    const std::vector<std::string> listed = {"Game.exe", "Data/a.dat"};
    std::string manifest;
    for (const std::string &path : listed) {
        write_file(tmp / ("copy/" + path), "bytes of " + path);
        manifest += sha256_hex("bytes of " + path) + "  " + path + "\n";
        ASSERT_TRUE(SetFileAttributesA((tmp / ("copy/" + path)).c_str(), FILE_ATTRIBUTE_READONLY));
    }
    write_file(manifest_path(tmp / "bundle"), manifest);
    use_roots(tmp / "bundle", tmp / "user");
    const std::string game = tmp / "user/game", leftover = game + "/Data/.rallox-copy";
    auto read_only = [](const std::string &path) {
        const DWORD attributes = GetFileAttributesA(path.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
    };
    auto leave_read_only_leftover = [&] {
        write_file(leftover, "left by a killed copy");
        ASSERT_TRUE(SetFileAttributesA(leftover.c_str(), FILE_ATTRIBUTE_READONLY));
    };

    EXPECT_EQ(check_game_copy((tmp / "copy").c_str()), 1) << status.title << ": " << status.detail;
    for (const std::string &path : listed)
        EXPECT_FALSE(read_only(game + "/" + path)) << path;

    leave_read_only_leftover();
    EXPECT_EQ(check_game_copy(game.c_str()), 1) << status.title << ": " << status.detail;
    EXPECT_FALSE(exists(leftover));

    leave_read_only_leftover();
    EXPECT_EQ(check_game_copy((tmp / "copy").c_str()), 1) << status.title << ": " << status.detail;
    for (const std::string &path : listed) {
        EXPECT_EQ(read_file(game + "/" + path), "bytes of " + path);
        EXPECT_FALSE(read_only(game + "/" + path)) << path;
    }
    EXPECT_FALSE(exists(leftover));

    remove_tree(game.c_str());
    EXPECT_FALSE(exists(game));
}

// The system's copy gives a helper file's copy in the user folder the
// source's read-only and hidden attributes, and refuses to write over a file
// that has them: every later setup's copy would fail. Wine run by root
// writes over such a file all the same, so CTest runs this case once more
// without root's rights over files; Wine refuses no copy over a hidden file.
TEST(WindowsHelperFiles, ReadOnlyOrHiddenCopiesAreReplacedByTheNextSetup)
{
    TempDir tmp;
    use_roots(tmp / "bundle", tmp / "user");
    const std::string helper = tmp / "bundle/bin/helper.dll", copy = tmp / "user/bin/helper.dll";
    create_dirs((tmp / "user/bin").c_str());
    const struct {
        const char *bytes;
        DWORD attributes;  // of the bundle's helper file
    } setups[] = {
        {"first", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN},
        {"second", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN},
        {"third", FILE_ATTRIBUTE_NORMAL},
        {"fourth", FILE_ATTRIBUTE_READONLY},
    };
    for (const auto &setup : setups) {
        SCOPED_TRACE(setup.bytes);
        SetFileAttributesA(helper.c_str(), FILE_ATTRIBUTE_NORMAL);
        write_file(helper, setup.bytes);
        ASSERT_TRUE(SetFileAttributesA(helper.c_str(), setup.attributes));

        EXPECT_EQ(copy_helper_files(), 1) << status.title << ": " << status.detail;

        EXPECT_EQ(read_file(copy), setup.bytes);
        // What the next setup meets (Wine carries the attribute over to a
        // new file only).
        if (setup.bytes == std::string("first")) {
            ASSERT_TRUE(GetFileAttributesA(copy.c_str()) & FILE_ATTRIBUTE_READONLY);
        }
    }
}

// Only a reparse point that stands for another entry is a link; cloud files
// and folders, deduplicated files and app aliases are the entries themselves,
// and remove_tree goes into them. Wine makes no such reparse points, and its
// links show the tag 0.
TEST(WindowsLinks, ReparseTagsThatNameAnotherEntry)
{
    const struct {
        uint32_t tag;
        bool link;
    } cases[] = {
        {IO_REPARSE_TAG_SYMLINK, true},
        {IO_REPARSE_TAG_MOUNT_POINT, true},  // a junction
        {0xA000001D, true},                  // a symbolic link made by WSL
        {0, true},                           // Wine's links
        {0x9000001A, false},                 // a cloud file or folder (OneDrive)
        {0x9000601A, false},                 // the same, another variant
        {0x80000013, false},                 // a deduplicated file
        {0x8000001B, false},                 // an app alias
        {0x80000017, false},                 // a compressed (WOF) file
    };
    for (const auto &c : cases)
        EXPECT_EQ(reparse_tag_is_link(c.tag), c.link) << std::hex << c.tag;
}

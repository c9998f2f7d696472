/*
 * Tests for the folder helpers: game-directory search, tree removal and folder creation.
 * find_game_dir looks at most three levels below a root for an entry named game.exe in any letter
 * case, and it counts a folder with that name too. On success it returns 1 and writes the folder
 * that holds the entry. On failure it returns 0 and leaves the buffer as it was. remove_tree
 * deletes a tree without following any symbolic link, keeps going past entries it cannot remove
 * and ignores missing or empty paths. create_dirs makes every prefix of a path at either separator
 * and leaves existing files and folders alone.
 */
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <filesystem>
#include <string>
#include <vector>

#include "folders.h"
#include "roots.h"
#include "test_support.h"

namespace fs = std::filesystem;

TEST(FindGameDir, FindsGameExeUpToThreeLevelsDown)
{
    struct Case {
        const char *name;
        std::vector<std::string> files;  // relative to the root; a trailing '/' makes a folder
        const char *found_in;            // folder expected in out_dir, relative to the root; null: not found
    };
    // An empty found_in means the game is expected directly in the root.
    const Case cases[] = {
        {"in the root", {"Game.exe", "data/x.bin"}, ""},
        {"three levels down", {"a/b/c/Game.exe"}, "a/b/c"},
        {"four levels down", {"a/b/c/d/Game.exe"}, nullptr},
        {"capitals", {"x/GAME.EXE"}, "x"},
        {"small letters", {"x/y/game.exe"}, "x/y"},
        {"a folder named so", {"sub/gAmE.eXe/"}, "sub"},
        {"only the beginning matches", {"Game.exe.bak", "Game.exe~", "a/MyGame.exe", "a/Game.ex"}, nullptr},
        {"nothing", {"a/b/readme.txt"}, nullptr},
        {"empty root", {}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        const std::string root = tmp / "root";
        fs::create_directories(root);
        for (const std::string &file : c.files) {
            if (file.back() == '/')
                fs::create_directories(root + "/" + file);
            else
                write_file(root + "/" + file, "x");
        }

        PathBuffer out_dir;
        // A known sentinel shows afterwards whether a failed search wrote to the buffer.
        SDL_strlcpy(out_dir, "untouched", sizeof out_dir);
        const int found = find_game_dir(root.c_str(), out_dir);

        if (c.found_in) {
            EXPECT_EQ(found, 1);
            // An empty found_in expects the root path itself; otherwise the expected path is built
            // with listed_below.
            EXPECT_EQ(std::string(out_dir), c.found_in[0] ? listed_below(root, c.found_in) : root);
        } else {
            EXPECT_EQ(found, 0);
            EXPECT_STREQ(out_dir, "untouched");
        }
    }
}

TEST(FindGameDir, RootWithSeparatorOrMissing)
{
    TempDir tmp;
    write_file(tmp / "root/Game.exe", "x");
    PathBuffer out_dir;
    // A trailing separator on the root still finds the game, and the reported folder drops that
    // separator.
    EXPECT_EQ(find_game_dir((tmp / "root/").c_str(), out_dir), 1);
    EXPECT_EQ(std::string(out_dir), tmp / "root");

    SDL_strlcpy(out_dir, "untouched", sizeof out_dir);
    // A missing root and an empty string both return 0 without writing to the buffer.
    EXPECT_EQ(find_game_dir((tmp / "missing").c_str(), out_dir), 0);
    EXPECT_EQ(find_game_dir("", out_dir), 0);
    EXPECT_STREQ(out_dir, "untouched");
}

TEST(RemoveTree, RemovesNestedTreeButNeverFollowsLinks)
{
    TempDir tmp;
    write_file(tmp / "outside/keep.txt", "precious");
    write_file(tmp / "outside/sub/deep.txt", "precious too");
    write_file(tmp / "tree/a/b/c.txt", "x");
    write_file(tmp / "tree/top.txt", "y");
    fs::create_directories(tmp / "tree/a/empty");
    // Three kinds of link sit inside the tree: a link to a folder outside it, a link to a file
    // outside it and a dangling link.
    fs::create_directory_symlink(tmp / "outside", tmp / "tree/a/link");
    fs::create_symlink(tmp / "outside/keep.txt", tmp / "tree/file-link");
    fs::create_symlink(tmp / "gone", tmp / "tree/dangling");

    // Afterwards the whole tree must be gone and everything it linked to must be intact, so links
    // are removed as entries, not walked into.
    remove_tree((tmp / "tree").c_str());

    EXPECT_FALSE(exists(tmp / "tree"));
    EXPECT_EQ(read_file(tmp / "outside/keep.txt"), "precious");
    EXPECT_EQ(read_file(tmp / "outside/sub/deep.txt"), "precious too");
}

TEST(RemoveTree, RootThatIsALinkIsNeverFollowed)
{
    TempDir tmp;
    write_file(tmp / "outside/keep.txt", "precious");
    fs::create_directory_symlink(tmp / "outside", tmp / "unpack");

    remove_tree((tmp / "unpack/").c_str());  // the separator would make lstat follow it
    EXPECT_EQ(read_file(tmp / "outside/keep.txt"), "precious");

    // Without the separator the link itself is removed, and the folder it points to keeps its
    // file.
    remove_tree((tmp / "unpack").c_str());
    EXPECT_FALSE(exists(tmp / "unpack"));
    EXPECT_EQ(read_file(tmp / "outside/keep.txt"), "precious");
}

// An entry that cannot be removed stays with the folders above it; the walk
// goes on with the rest. The entry is the first of the listing, so a walk
// that stopped at the failure would leave its siblings behind.
TEST(RemoveTree, EntryThatCannotBeRemovedStaysWithItsFolders)
{
    // When this returns true, the rest of the body is skipped in this process.
    if (ran_without_root_rights_in_child())
        return;
    TempDir tmp;
    const std::string tree = tmp / "tree";
    for (const char *name : {"a", "b", "c", "d", "e", "f"}) {
        write_file(tree + "/" + name + "/file.txt", "x");
        write_file(tree + "/" + name + "/sub/deep.txt", "y");
    }
    // Its sub folder is removed so the stuck folder holds only file.txt, which makes the expected
    // leftovers exactly two entries.
    const std::string first = fs::directory_iterator(tree)->path().filename().string();
    fs::remove_all(tree + "/" + first + "/sub");
    const std::string stuck = tree + "/" + first + "/file.txt";
    keep_from_removal(stuck);

    remove_tree(tree.c_str());

    std::vector<std::string> left;
    for (const auto &entry : fs::recursive_directory_iterator(tree))
        left.push_back(fs::relative(entry.path(), tree).generic_string());
    // Removal is allowed again before the expectation runs, so the file is unlocked whether or not
    // the check passes.
    allow_removal(stuck);
    // Only the first folder and its stuck file remain; the other five folders are fully removed,
    // and the tree root survives because it is not empty.
    EXPECT_EQ(left, (std::vector<std::string>{first, first + "/file.txt"}));
}

TEST(RemoveTree, MissingFolderIsNoError)
{
    TempDir tmp;
    write_file(tmp / "sibling.txt", "s");
    remove_tree((tmp / "missing").c_str());
    // An empty path is accepted as well, and neither call touches the sibling file.
    remove_tree("");
    EXPECT_EQ(read_file(tmp / "sibling.txt"), "s");
}

TEST(CreateDirs, MakesEveryPrefixAtEitherSeparator)
{
    struct Case {
        const char *path;                   // appended to the temporary folder
        std::vector<const char *> folders;  // expected afterwards
    };
    // '\' is an ordinary name byte here, so a prefix ending at one is a
    // folder of its own; its existence shows that the cut was made there.
    const Case cases[] = {
        {"/a/b/c", {"a", "a/b", "a/b/c"}},
        {"/a\\b/c", {"a", "a\\b", "a\\b/c"}},
        {"/a/b\\c", {"a", "a/b", "a/b\\c"}},
        {"/p//q", {"p", "p/q"}},
        {"/t/u/", {"t", "t/u"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        TempDir tmp;
        // The case path starts with '/', so plain concatenation places it under the temporary
        // folder.
        create_dirs((tmp.path + c.path).c_str());
        for (const char *folder : c.folders)
            EXPECT_TRUE(fs::is_directory(tmp / folder)) << folder;
    }
}

TEST(CreateDirs, ExistingTreeAndEmptyPathChangeNothing)
{
    TempDir tmp;
    write_file(tmp / "a/b/file.txt", "kept");
    const auto before = hash_tree(tmp.path);

    create_dirs((tmp / "a/b").c_str());
    // Passing the path of an existing file leaves it a regular file.
    create_dirs((tmp / "a/b/file.txt").c_str());  // a file in the way stays a file
    create_dirs("");

    // An equal hash map shows that no file was added, removed or changed by the three calls.
    EXPECT_EQ(hash_tree(tmp.path), before);
    EXPECT_TRUE(fs::is_regular_file(tmp / "a/b/file.txt"));
}

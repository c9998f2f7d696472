#include <gtest/gtest.h>

#include <filesystem>

#include "folders.h"
#include "test_support.h"

TEST(RemoveTree, RemovesNestedTreeButNeverFollowsLinks)
{
    TempDir tmp;
    write_file(tmp / "outside/keep.txt", "precious");
    write_file(tmp / "tree/a/b/c.txt", "x");
    write_file(tmp / "tree/top.txt", "y");
    std::filesystem::create_directory_symlink(tmp / "outside", tmp / "tree/a/link");

    remove_tree((tmp / "tree").c_str());

    EXPECT_FALSE(exists(tmp / "tree"));
    EXPECT_EQ(read_file(tmp / "outside/keep.txt"), "precious");
}

// The copy check against faults made with Linux's own means: a copy loop
// that only SDL's Linux side runs (on Windows SDL_CopyFile is the system's
// CopyFileExW), a file size limit, FIFOs, devices and symbolic links.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>

#include "copy_check.h"
#include "copy_check_fixture.h"
#include "status.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// Test seam without a seam: SDL_CopyFile takes its 4096-byte buffer from
// SDL_malloc after opening both files and before reading the source, so a
// hook there changes the source while it is being copied, as a store client
// patching the install would. Counted, so that it hits one chosen copy.
SDL_malloc_func plain_malloc;
SDL_calloc_func plain_calloc;
SDL_realloc_func plain_realloc;
SDL_free_func plain_free;
int copy_buffers_left = -1;  // the hook fires when this reaches 0
std::string source_to_patch;

void *SDLCALL patching_malloc(size_t size)
{
    if (size == 4096 && copy_buffers_left >= 0 && copy_buffers_left-- == 0) {
        // The same file, other bytes: the copy's open handle reads them.
        if (std::FILE *file = std::fopen(source_to_patch.c_str(), "r+b")) {
            std::fputs("patched", file);
            std::fclose(file);
        }
    }
    return plain_malloc(size);
}

struct SourcePatchedDuringCopy {
    explicit SourcePatchedDuringCopy(const std::string &source, int copy_index)
    {
        source_to_patch = source;
        copy_buffers_left = copy_index;
        SDL_GetOriginalMemoryFunctions(&plain_malloc, &plain_calloc, &plain_realloc, &plain_free);
        SDL_SetMemoryFunctions(patching_malloc, plain_calloc, plain_realloc, plain_free);
    }
    ~SourcePatchedDuringCopy()
    {
        SDL_SetMemoryFunctions(plain_malloc, plain_calloc, plain_realloc, plain_free);
        copy_buffers_left = -1;
    }
};

// A file size limit for the process: a copy beyond it fails part-way.
struct FileSizeLimit {
    rlimit saved;
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit limit = saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved); }
};

// The root the check on its own thread reads. Static, like the result, since
// a check that never ends is detached and outlives the test.
std::string check_root;
std::atomic<int> check_result{-1};
int check_the_root() { return check_game_copy(check_root.c_str()); }

}  // namespace

// A re-copy over a game folder that holds an earlier release with its stamp.
// Whatever happens to a copy, a listed name holds either what it held or a
// file whose digest matched; temporary files do not survive; and once a file
// was replaced, a check that does not finish leaves no stamp.
TEST(CopyCheck, WhatLandsInTheGameFolderIsWhatWasChecked)
{
    const std::string big(200000, 'b');  // copied in many pieces
    const std::map<std::string, std::string> release = {
        {"Game.exe", "MZ new release"}, {"Data/a.dat", "a new"}, {"Data/b.dat", big}};
    const std::map<std::string, std::string> earlier = {
        {"Game.exe", "MZ earlier"}, {"Data/a.dat", "a earlier"}, {"Data/b.dat", "b earlier"}};
    std::map<std::string, std::string> half_done = release;  // b failed, the two before it landed
    half_done["Data/b.dat"] = earlier.at("Data/b.dat");
    enum class Fault { none, source_patched, file_size_limit };
    struct Case {
        const char *name;
        std::function<void(const TempDir &)> prepare;
        Fault fault;
        std::string failure;  // "title: detail" beginning, "" for success
        std::map<std::string, std::string> game;
    };
    const std::string outside_text = "the user's own file";
    const std::vector<Case> cases = {
        {"source patched while it is copied", [](const TempDir &) {}, Fault::source_patched,
         "This isn't the GOG copy of RALLOX: Data/b.dat is not the GOG release's (another version, or damaged)",
         half_done},
        {"copy cut short", [](const TempDir &) {}, Fault::file_size_limit,
         "Could not copy the game's files: ", half_done},
        {"temporary files left by a killed copy",
         [&](const TempDir &tmp) {
             write_file(game_dir(tmp) + "/Data/.rallox-copy", big.substr(0, 5000));
             fs::create_symlink(tmp / "outside.txt", game_dir(tmp) + "/.rallox-copy");
         },
         Fault::none, "", release},
        {"a listed name in the game folder links out of it",
         [](const TempDir &tmp) {
             fs::remove(game_dir(tmp) + "/Data/a.dat");
             fs::create_symlink(tmp / "outside.txt", game_dir(tmp) + "/Data/a.dat");
         },
         Fault::none, "", release},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        std::string text;
        for (const char *path : {"Game.exe", "Data/a.dat", "Data/b.dat"}) {
            write_file(tmp / "copy/" + path, release.at(path));
            write_file(game_dir(tmp) + "/" + path, earlier.at(path));
            text += line(sha256_hex(release.at(path)), path) + "\n";
        }
        write_file(game_dir(tmp) + "/.gog-checked", "earlier stamp");
        write_file(tmp / "outside.txt", outside_text);
        use_manifest(tmp, text);
        c.prepare(tmp);

        int result;
        {
            std::optional<SourcePatchedDuringCopy> patch;
            std::optional<FileSizeLimit> limit;
            if (c.fault == Fault::source_patched)
                patch.emplace(tmp / "copy/Data/b.dat", 2);
            if (c.fault == Fault::file_size_limit)
                limit.emplace(big.size() / 2);
            result = check_game_copy((tmp / "copy").c_str());
        }

        EXPECT_EQ(result, c.failure.empty() ? 1 : 0);
        const std::string failure = std::string(status.title) + ": " + status.detail;
        EXPECT_EQ(failure.substr(0, c.failure.size()), c.failure);
        std::map<std::string, std::string> game;
        for (const auto &[path, content] : c.game)
            game[path] = sha256_hex(content);
        EXPECT_EQ(hash_tree(game_dir(tmp)), result ? with_stamp(game) : game);
        EXPECT_EQ(read_file(tmp / "outside.txt"), outside_text);
    }
}

// Anything but a regular file (after links) under a listed name is a wrong
// file, found without opening it: a FIFO would block the check and a device
// might never end. Checked in place and while copying.
TEST(CopyCheck, OnlyRegularFilesAreRead)
{
    const std::string content = "listed bytes";
    const std::string wrong = "Data/b.dat is not the GOG release's (another version, or damaged)";
    struct Case {
        const char *name;
        std::function<void(const std::string &target, const TempDir &)> make;
        bool passes;
    };
    const std::vector<Case> cases = {
        {"a FIFO", [](const std::string &target, const TempDir &) { mkfifo(target.c_str(), 0600); }, false},
        {"a link to a FIFO",
         [](const std::string &target, const TempDir &tmp) {
             mkfifo((tmp / "fifo").c_str(), 0600);
             fs::create_symlink(tmp / "fifo", target);
         },
         false},
        {"a link to a device that never ends",
         [](const std::string &target, const TempDir &) { fs::create_symlink("/dev/zero", target); }, false},
        {"a folder", [](const std::string &target, const TempDir &) { fs::create_directories(target); }, false},
        {"a link to nothing",
         [](const std::string &target, const TempDir &tmp) { fs::create_symlink(tmp / "nothing", target); }, false},
        {"a link to a regular file",
         [&](const std::string &target, const TempDir &tmp) {
             write_file(tmp / "elsewhere.dat", content);
             fs::create_symlink(tmp / "elsewhere.dat", target);
         },
         true},
    };
    for (bool in_place : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (in_place ? ", in place" : ", copying"));
            TempDir tmp;
            const std::string root = in_place ? game_dir(tmp) : tmp / "copy";
            write_file(root + "/Data/a.dat", "a");
            c.make(root + "/Data/b.dat", tmp);
            use_manifest(tmp, line(sha256_hex("a"), "Data/a.dat") + "\n" + line(sha256_hex(content), "Data/b.dat"));

            check_root = root;
            std::atomic<int> &result = check_result;
            result = -1;
            SDL_Thread *check = start_stage_thread(check_the_root, &result);
            ASSERT_NE(check, nullptr) << SDL_GetError();
            const bool ended = wait_until([&] { return result != -1; }, 30000);
            if (!ended) {
                // Free a check stuck on a FIFO, then report it.
                int fifo = open((tmp / "fifo").c_str(), O_WRONLY | O_NONBLOCK);
                int target = open((root + "/Data/b.dat").c_str(), O_WRONLY | O_NONBLOCK);
                close(fifo);
                close(target);
                if (!wait_until([&] { return result != -1; }, 30000)) {
                    SDL_DetachThread(check);
                    FAIL() << "the check never ended";
                }
            }
            SDL_WaitThread(check, nullptr);
            EXPECT_TRUE(ended) << "the check waited on what it opened";
            EXPECT_EQ(result, c.passes ? 1 : 0);
            if (!c.passes) {
                EXPECT_STREQ(status.title, "This isn't the GOG copy of RALLOX");
                EXPECT_EQ(status.detail, wrong);
            }
        }
    }
}

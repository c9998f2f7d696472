#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "copy_check.h"
#include "copy_check_fixture.h"
#include "folder_listings.h"
#include "game_copy_fixture.h"
#include "manifest.h"
#include "roots.h"
#include "status.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

const std::string kDigestA(64, 'a');
const std::string kDigestB = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// A generated copy in tmp/copy with its manifest in tmp/bundle.
std::vector<ManifestLine> use_generated_copy(const TempDir &tmp, const std::vector<std::string> &extra = {})
{
    std::vector<std::string> args = {"--out", tmp / "copy", "--manifest", manifest_path(tmp / "bundle")};
    args.insert(args.end(), extra.begin(), extra.end());
    make_game_copy(args);
    use_roots(tmp / "bundle", tmp / "user");
    return read_manifest(manifest_path(tmp / "bundle"));
}

}  // namespace

TEST(LoadManifest, ReadsEntriesFromLines)
{
    const std::string path300 = "Data/" + std::string(295, 'p');
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        const char *name;
        std::string text;
        std::vector<ManifestLine> expected;
    };
    const std::vector<Case> cases = {
        {"LF ends",
         line(kDigestA, "Data/a.dat") + "\n" + line(kDigestB, "b.dat") + "\n",
         {{kDigestA, "Data/a.dat"}, {kDigestB, "b.dat"}}},
        {"CR LF ends and blank lines",
         "\r\n" + line(kDigestA, "Data/a.dat") + "\r\n\r\n\r\n" + line(kDigestB, "b.dat"),
         {{kDigestA, "Data/a.dat"}, {kDigestB, "b.dat"}}},
        {"CR ends",
         line(kDigestA, "Data/a.dat") + "\r" + line(kDigestB, "b.dat") + "\r",
         {{kDigestA, "Data/a.dat"}, {kDigestB, "b.dat"}}},
        {"67 bytes is an entry, 66 is not", line(kDigestA, "") + "\n" + line(kDigestB, "x") + "\n", {{kDigestB, "x"}}},
        {"the two bytes after the digest are not examined", kDigestA + "*?a.dat\n", {{kDigestA, "a.dat"}}},
        {"blanks at the end belong to the path", line(kDigestA, "a.dat  ") + "\n", {{kDigestA, "a.dat  "}}},
        {"byte-order mark shifts the first line",
         bom + line(kDigestA, "a.dat") + "\n" + line(kDigestB, "b.dat"),
         {{bom + kDigestA.substr(0, 61), "a  a.dat"}, {kDigestB, "b.dat"}}},
        {"upper-case digest kept as it stands", line(std::string(64, 'A'), "a.dat"), {{std::string(64, 'A'), "a.dat"}}},
        {"path cut to 255 bytes", line(kDigestA, path300), {{kDigestA, path300.substr(0, 255)}}},
        {"text ends at a NUL byte",
         line(kDigestA, "a.dat") + "\n" + std::string(1, '\0') + line(kDigestB, "b.dat"),
         {{kDigestA, "a.dat"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        use_manifest(tmp, c.text);
        ASSERT_EQ(load_manifest(), 1);
        ASSERT_EQ(manifest_count, int(c.expected.size()));
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(manifest_entries[i].digest, c.expected[i].digest);
            EXPECT_EQ(manifest_entries[i].path, c.expected[i].path);
        }
    }
}

TEST(LoadManifest, TableGrowsPastItsFirstRoom)
{
    TempDir tmp;
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += line(kDigestA, "file" + std::to_string(i) + ".dat") + "\n";
    use_manifest(tmp, text);
    ASSERT_EQ(load_manifest(), 1);
    ASSERT_EQ(manifest_count, 300);
    EXPECT_STREQ(manifest_entries[0].path, "file0.dat");
    EXPECT_STREQ(manifest_entries[128].path, "file128.dat");
    EXPECT_STREQ(manifest_entries[299].path, "file299.dat");
}

// An unreadable manifest is read again by a later call; one that was read,
// even with no entry in it, is not.
TEST(LoadManifest, MissingOrEmptyManifestFailsOnEveryCall)
{
    struct Case {
        const char *name;
        bool write;
        std::string text;
        int after_fix;  // result once a good manifest is in place
    };
    const std::vector<Case> cases = {
        {"missing", false, "", 1},
        {"empty", true, "", 0},
        {"only short lines", true, "Game.exe\n" + line(kDigestA, "") + "\n\n", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        use_roots(tmp / "bundle", tmp / "user");
        if (c.write)
            write_file(manifest_path(tmp / "bundle"), c.text);
        for (int call = 0; call < 2; ++call) {
            set_status("", "");
            EXPECT_EQ(check_game_copy((tmp / "copy").c_str()), 0);
            EXPECT_STREQ(status.title, "The download is incomplete");
            EXPECT_STREQ(status.detail, "its list of the game's files is missing");
        }
        write_file(tmp / "copy/Game.exe", "MZ");
        write_file(manifest_path(tmp / "bundle"), line(sha256_hex("MZ"), "Game.exe") + "\n");
        EXPECT_EQ(check_game_copy((tmp / "copy").c_str()), c.after_fix);
    }
}

namespace {

SDL_malloc_func real_malloc;
SDL_calloc_func real_calloc;
SDL_realloc_func real_realloc;
SDL_free_func real_free;
size_t failing_size = 0;  // an allocation of exactly this many bytes fails

void *SDLCALL test_malloc(size_t size) { return real_malloc(size); }
void *SDLCALL test_calloc(size_t count, size_t size)
{
    return count * size == failing_size ? nullptr : real_calloc(count, size);
}
void *SDLCALL test_realloc(void *memory, size_t size)
{
    return size == failing_size ? nullptr : real_realloc(memory, size);
}
void SDLCALL test_free(void *memory) { real_free(memory); }

}  // namespace

TEST(LoadManifest, TableThatCannotBeAllocatedStopsTheCheck)
{
    SDL_GetOriginalMemoryFunctions(&real_malloc, &real_calloc, &real_realloc, &real_free);
    // The hooks hand everything else to SDL's own allocator, so blocks move freely between them.
    ASSERT_TRUE(SDL_SetMemoryFunctions(test_malloc, test_calloc, test_realloc, test_free));
    for (size_t room : {128, 256}) {
        SCOPED_TRACE(room);
        TempDir tmp;
        std::string text;
        for (int i = 0; i < 200; ++i)
            text += line(sha256_hex("MZ"), "Game.exe") + "\n";
        write_file(tmp / "copy/Game.exe", "MZ");
        use_manifest(tmp, text);

        failing_size = room * sizeof(ManifestEntry);
        EXPECT_EQ(check_game_copy((tmp / "copy").c_str()), 0);
        EXPECT_STREQ(status.title, "Could not read the list of the game's files");
        EXPECT_EQ(manifest_entries, nullptr);
        EXPECT_FALSE(exists(game_dir(tmp)));

        failing_size = 0;
        EXPECT_EQ(check_game_copy((tmp / "copy").c_str()), 1);
        EXPECT_EQ(manifest_count, 200);
    }
    SDL_SetMemoryFunctions(real_malloc, real_calloc, real_realloc, real_free);
}

TEST(CopyCheck, ChecksEveryListedFileAndCopiesItUnderTheManifestSpelling)
{
    TempDir tmp;
    const std::vector<ManifestLine> manifest = use_generated_copy(tmp);
    write_file(tmp / "copy/Extra/notes.txt", "not listed");
    const auto source_before = hash_tree(tmp / "copy");

    ASSERT_EQ(check_game_copy((tmp / "copy").c_str()), 1) << status.title << ": " << status.detail;

    std::map<std::string, std::string> expected;
    for (const ManifestLine &entry : manifest)
        expected[entry.path] = entry.digest;
    EXPECT_EQ(hash_tree(game_dir(tmp)), with_stamp(expected));  // listed files only, manifest spelling
    EXPECT_EQ(read_file(game_dir(tmp) + "/.gog-checked"), version_line);
    EXPECT_EQ(hash_tree(tmp / "copy"), source_before);
    EXPECT_STREQ(status.title, "Checking your copy of RALLOX");
    EXPECT_EQ(status.detail, manifest.back().path);
    EXPECT_EQ(status.progress, 1.0);
}

// Run without root's rights, so that a file can be unreadable.
TEST(CopyCheck, StopsAtTheFirstFailingEntry)
{
    if (ran_without_root_rights_in_child())
        return;
    enum class Fault { missing, damaged, unreadable, copy_fails };
    struct Case {
        const char *name;
        Fault fault;
        int k;  // failing entry; negative counts from the end
    };
    const std::vector<Case> cases = {
        {"first entry missing", Fault::missing, 0},
        {"middle entry damaged", Fault::damaged, 17},
        {"middle entry cannot be opened", Fault::unreadable, 23},
        {"last entry missing", Fault::missing, -1},
        {"copy of a middle entry fails", Fault::copy_fails, 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        const std::vector<ManifestLine> manifest =
            use_generated_copy(tmp, {"--files", "40", "--total-bytes", "200000"});
        const int n = int(manifest.size());
        const int k = c.k < 0 ? n + c.k : c.k;
        const std::string listed = manifest[k].path;
        PathBuffer on_disk;
        FolderListings listings;
        ASSERT_EQ(resolve_game_path(listings, (tmp / "copy").c_str(), listed.c_str(), on_disk), Resolved::found);
        if (c.fault == Fault::missing) {
            fs::remove(on_disk);
        } else if (c.fault == Fault::damaged) {
            write_file(on_disk, read_file(on_disk) + "!");
        } else if (c.fault == Fault::unreadable) {
            if (!make_unreadable(on_disk))
                continue;  // Windows has no such file for a test to make
        } else {
            fs::create_directories(game_dir(tmp) + "/" + listed);  // a folder where the file should go
        }
        write_file(game_dir(tmp) + "/.gog-checked", "older stamp");
        const auto source_before = hash_tree(tmp / "copy");

        EXPECT_EQ(check_game_copy((tmp / "copy").c_str()), 0);

        std::string detail;
        if (c.fault == Fault::missing) {
            EXPECT_STREQ(status.title, "This isn't the GOG copy of RALLOX");
            detail = listed + " is missing: this needs the GOG release of RALLOX";
        } else if (c.fault == Fault::damaged || c.fault == Fault::unreadable) {
            EXPECT_STREQ(status.title, "This isn't the GOG copy of RALLOX");
            detail = listed + " is not the GOG release's (another version, or damaged)";
        } else {
            EXPECT_STREQ(status.title, "Could not copy the game's files");
        }
        if (!detail.empty())
            EXPECT_EQ(status.detail, detail);
        else
            EXPECT_STRNE(status.detail, "");  // the platform's error text
        EXPECT_EQ(status.progress, double(k) / n);
        std::map<std::string, std::string> copied;
        for (int i = 0; i < k; ++i)
            copied[manifest[i].path] = manifest[i].digest;
        // The older stamp goes with the first file replaced: it no longer
        // vouches for what the folder holds.
        if (k == 0)
            copied[".gog-checked"] = sha256_hex("older stamp");
        EXPECT_EQ(hash_tree(game_dir(tmp)), copied);  // no temporary file left either
        EXPECT_EQ(hash_tree(tmp / "copy"), source_before);
    }
}

// Hand-made copies for the edges of resolution: each row lays out files
// under copy/ (and the game folder), lists manifest lines (path and the
// content whose digest is listed) and says what the check ends with. What a
// passing copy leaves in the game folder passes the check there in place too,
// as the next start without the stamp checks it.
TEST(CopyCheck, ResolvesManifestPathsAgainstTheDiskAndTheGameFolder)
{
    const std::string long_name(253, 'n');
    struct Listed {
        std::string path;
        std::string content;  // its digest is listed
    };
    struct Case {
        const char *name;
        std::map<std::string, std::string> disk;  // relative path -> content
        std::vector<Listed> manifest;
        std::string detail;                       // "" for success
        std::map<std::string, std::string> game;  // expected game folder without the stamp
        std::map<std::string, std::string> game_before = {};
    };
    const std::string missing = " is missing: this needs the GOG release of RALLOX";
    const std::vector<Case> cases = {
        {"components differ from the disk only in case",
         {{"data/Sub/file.DAT", "x"}, {"Game.exe", "MZ"}},
         {{"DATA/sub/FILE.dat", "x"}, {"GAME.EXE", "MZ"}},
         "",
         {{"DATA/sub/FILE.dat", "x"}, {"GAME.EXE", "MZ"}}},
        {"'\\' separators and runs of separators",
         {{"Data/Sub/file.dat", "x"}, {"Data/top.dat", "y"}},
         {{"Data\\Sub\\file.dat", "x"}, {"Data//\\top.dat", "y"}},
         "",
         {{"Data/Sub/file.dat", "x"}, {"Data/top.dat", "y"}}},
        {"a 300-byte path is looked up by its first 255 bytes",
         {{"d/" + long_name, "x"}},
         {{"d/" + long_name + std::string(45, 'z'), "x"}},
         "",
         {{"d/" + long_name, "x"}}},
        {"blanks at the end of a line", {{"a.dat", "x"}}, {{"a.dat ", "x"}}, "a.dat " + missing, {}},
        {"a '..' component",
         {{"inside/a.dat", "x"}},
         {{"../copy/inside/a.dat", "x"}},
         "../copy/inside/a.dat" + missing,
         {}},
        {"a leading separator", {{"a.dat", "x"}}, {{"/a.dat", "x"}}, "/a.dat" + missing, {}},
        {"a file where a folder is listed", {{"a.dat", "x"}}, {{"a.dat/b.dat", "x"}}, "a.dat/b.dat" + missing, {}},
        {"one folder spelled in several ways makes one folder",
         {{"data/a.dat", "x"}, {"data/sub/b.dat", "y"}, {"data/sub/c.dat", "z"}},
         {{"Data/a.dat", "x"}, {"DATA/Sub/b.dat", "y"}, {"data\\SUB\\c.dat", "z"}},
         "",
         {{"Data/a.dat", "x"}, {"Data/Sub/b.dat", "y"}, {"Data/Sub/c.dat", "z"}}},
        {"names already in the game folder keep their spelling",
         {{"data/sub/a.dat", "x"}, {"data/sub/b.dat", "y"}},
         {{"Data/SUB/a.dat", "x"}, {"DATA/sub/B.dat", "y"}},
         "",
         {{"dATA/Sub/A.DAT", "x"}, {"dATA/Sub/B.dat", "y"}, {"dATA/notes.txt", "mine"}},
         {{"dATA/Sub/A.DAT", "older"}, {"dATA/notes.txt", "mine"}}},
        {"letters beyond ASCII fold as SDL folds them",
         {{"Stra\u00dfe/\u00c4rger.dat", "x"}, {"\u212aey.dat", "k"}},
         {{"STRASSE/\u00e4rger.DAT", "x"}, {"KEY.dat", "k"}},
         "",
         {{"STRASSE/\u00e4rger.DAT", "x"}, {"KEY.dat", "k"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        for (const auto &[path, content] : c.disk)
            write_file(tmp / "copy/" + path, content);
        for (const auto &[path, content] : c.game_before)
            write_file(game_dir(tmp) + "/" + path, content);
        std::string text;
        for (const Listed &entry : c.manifest)
            text += line(sha256_hex(entry.content), entry.path) + "\n";
        use_manifest(tmp, text);

        const int result = check_game_copy((tmp / "copy").c_str());

        EXPECT_EQ(result, c.detail.empty() ? 1 : 0);
        if (!c.detail.empty()) {
            EXPECT_EQ(status.detail, c.detail);
        }
        std::map<std::string, std::string> game;
        for (const auto &[path, content] : c.game)
            game[path] = sha256_hex(content);
        EXPECT_EQ(hash_tree(game_dir(tmp)), result ? with_stamp(game) : game);
        if (result) {
            fs::remove(game_dir(tmp) + "/.gog-checked");
            EXPECT_EQ(check_game_copy(game_dir(tmp).c_str()), 1) << status.detail;
        }
    }
}

TEST(CopyCheck, ManifestFieldsThatNeverMatch)
{
    const std::string digest = sha256_hex("MZ");
    std::string upper = digest;
    for (char &ch : upper)
        ch = char(SDL_toupper(ch));
    struct Case {
        const char *name;
        std::string text;
        std::string detail;
    };
    const std::vector<Case> cases = {
        {"byte-order mark", "\xEF\xBB\xBF" + line(digest, "Game.exe") + "\n",
         digest.substr(63) + "  Game.exe is missing: this needs the GOG release of RALLOX"},
        {"upper-case digest", line(upper, "Game.exe"),
         "Game.exe is not the GOG release's (another version, or damaged)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        write_file(tmp / "copy/Game.exe", "MZ");
        use_manifest(tmp, c.text);
        EXPECT_EQ(check_game_copy((tmp / "copy").c_str()), 0);
        EXPECT_STREQ(status.title, "This isn't the GOG copy of RALLOX");
        EXPECT_EQ(status.detail, c.detail);
    }
}

TEST(CopyCheck, RootThatDoesNotExistMissesTheFirstEntry)
{
    TempDir tmp;
    const std::vector<ManifestLine> manifest = use_generated_copy(tmp, {"--files", "5"});
    EXPECT_EQ(check_game_copy((tmp / "nowhere").c_str()), 0);
    EXPECT_EQ(status.detail, manifest[0].path + " is missing: this needs the GOG release of RALLOX");
    EXPECT_EQ(status.progress, 0.0);
}

// A copy that already is the game folder: spelled exactly as the job forms
// it, nothing is copied; spelled otherwise, or with the game folder a link to
// the user's own install, files would be copied onto themselves. Either way
// every file stays intact and, however the manifest spells the names (here
// in other letter cases than the disk), nothing but the stamp is added.
TEST(CopyCheck, CopyThatIsTheGameFolderGetsNoNewEntries)
{
    struct Case {
        const char *name;
        std::string root;  // relative to tmp
        bool game_links_to_install;
    };
    const std::vector<Case> cases = {
        {"exact spelling", "user/game", false},
        {"doubled separator", "user//game", false},
        {"dot component", "user/./game", false},
        {"through a link to the game folder", "user/link-to-game", false},
        {"game folder a link to the user's install", "install", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        const std::string copy = c.game_links_to_install ? tmp / "install" : game_dir(tmp);
        make_game_copy({"--out", copy, "--files", "60", "--manifest", manifest_path(tmp / "bundle")});
        use_roots(tmp / "bundle", tmp / "user");
        fs::create_directories(tmp / "user");
        if (c.game_links_to_install)
            fs::create_directory_symlink(copy, game_dir(tmp));
        fs::create_directory_symlink(game_dir(tmp), tmp / "user/link-to-game");
        auto expected = tree_entries(copy);
        expected[".gog-checked"] = version_line;

        EXPECT_EQ(check_game_copy((tmp / c.root).c_str()), 1) << status.detail;

        EXPECT_EQ(tree_entries(copy), expected);
    }
}

TEST(CopyCheck, CopyOntoAGameFolderReplacesListedFilesOnly)
{
    TempDir tmp;
    const std::vector<ManifestLine> manifest = use_generated_copy(tmp, {"--files", "30"});
    write_file(game_dir(tmp) + "/Game.exe", "an older Game.exe");
    write_file(game_dir(tmp) + "/saves/slot1.sav", "the player's save");

    ASSERT_EQ(check_game_copy((tmp / "copy").c_str()), 1);

    std::map<std::string, std::string> expected;
    for (const ManifestLine &entry : manifest)
        expected[entry.path] = entry.digest;
    expected["saves/slot1.sav"] = sha256_hex("the player's save");
    EXPECT_EQ(hash_tree(game_dir(tmp)), with_stamp(expected));
}

TEST(CopyCheck, StampThatCannotBeWrittenDoesNotFailTheCheck)
{
    TempDir tmp;
    use_generated_copy(tmp, {"--files", "3"});
    // A folder with something in it: neither removed nor replaced by the stamp.
    write_file(game_dir(tmp) + "/.gog-checked/kept.txt", "kept");
    EXPECT_EQ(check_game_copy((tmp / "copy").c_str()), 1);
    EXPECT_EQ(status.progress, 1.0);
    EXPECT_EQ(read_file(game_dir(tmp) + "/.gog-checked/kept.txt"), "kept");
}

// Two names in one folder that match a listed one: the first in the
// platform's listing order is the one checked, however it is spelled.
TEST(CopyCheck, FirstMatchInListingOrderWins)
{
    TempDir tmp;
    const std::vector<std::string> names = {"key.dat", "KEY.DAT", "\u212aey.dat"};  // the last with a Kelvin sign
    for (const std::string &name : names)
        write_file(tmp / "copy/" + name, "bytes of " + name);
    std::vector<std::string> listed;
    SDL_EnumerateDirectory((tmp / "copy").c_str(),
                           [](void *out, const char *, const char *name) {
                               static_cast<std::vector<std::string> *>(out)->push_back(name);
                               return SDL_ENUM_CONTINUE;
                           },
                           &listed);
    ASSERT_EQ(listed.size(), names.size());
    use_manifest(tmp, line(sha256_hex("bytes of " + listed[0]), "Key.Dat"));

    EXPECT_EQ(check_game_copy((tmp / "copy").c_str()), 1) << status.detail;
    EXPECT_EQ(read_file(game_dir(tmp) + "/Key.Dat"), "bytes of " + listed[0]);
}

namespace {

// Every listing the library asks for while counted (the test program is
// linked with SDL_EnumerateDirectory wrapped).
std::map<std::string, int> *listing_counts = nullptr;

}  // namespace

extern "C" bool __real_SDL_EnumerateDirectory(const char *path, SDL_EnumerateDirectoryCallback callback,
                                              void *userdata);
extern "C" bool __wrap_SDL_EnumerateDirectory(const char *path, SDL_EnumerateDirectoryCallback callback, void *userdata)
{
    if (listing_counts)
        ++(*listing_counts)[path];
    return __real_SDL_EnumerateDirectory(path, callback, userdata);
}

// Listing a folder once per listed file in it makes the check grow faster
// than the copy; each folder is listed at most once per check, on both sides.
TEST(CopyCheck, EachFolderIsListedOncePerCheck)
{
    TempDir tmp;
    use_generated_copy(tmp, {"--files", "400"});
    ASSERT_EQ(check_game_copy((tmp / "copy").c_str()), 1) << status.detail;
    fs::remove(game_dir(tmp) + "/.gog-checked");

    for (const std::string &root : {tmp / "copy", game_dir(tmp)}) {
        SCOPED_TRACE(root);
        std::map<std::string, int> counts;
        listing_counts = &counts;
        EXPECT_EQ(check_game_copy(root.c_str()), 1) << status.detail;
        listing_counts = nullptr;
        EXPECT_GT(counts.size(), 20u);
        for (const auto &[folder, count] : counts)
            EXPECT_EQ(count, 1) << folder;
    }
}

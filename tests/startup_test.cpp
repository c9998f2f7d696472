/*
 * Tests the launcher's start-up steps: reading the bundle's VERSION line, scanning command-line
 * options, and working out the bundle and user folders from the environment. Each test runs a
 * table of cases in a loop, with SCOPED_TRACE naming the case. Every case sets the globals or
 * environment variables its step reads before calling that step. Folder cases write "$T" for a
 * temporary folder, which expand replaces at run time. ScopedEnv puts the touched variables back
 * when each case ends.
 */
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "folders.h"
#include "roots.h"
#include "startup.h"
#include "test_support.h"
#include "user_folder.h"
#include "window_state.h"

namespace fs = std::filesystem;

namespace {

// Replaces a leading "$T" with the given folder.
std::optional<std::string> expand(const std::optional<std::string> &value, const std::string &folder)
{
    // An absent value stays absent, so ScopedEnv unsets that variable instead of setting it to an
    // empty string.
    if (!value)
        return std::nullopt;
    std::string text = *value;
    // rfind at position 0 matches only a prefix, so "$T" anywhere else in the text is left as it
    // stands.
    if (text.rfind("$T", 0) == 0)
        text.replace(0, 2, folder);
    return text;
}

}  // namespace

TEST(VersionLine, FirstLineAndShownNumber)
{
    struct Case {
        const char *name;
        std::optional<std::string> file;  // the bundle's VERSION; nullopt: no such file
        std::string line;
        std::string number;
    };
    // 126 letters plus the blank put the blank at byte 127, the last byte the line keeps. The
    // digit after it is cut off, so no number is found.
    const std::string long_word(126, 'a');
    // Taken together, the expected values give these rules. The line ends at CR or LF and keeps at
    // most 127 bytes. The number starts right after the first blank only if a digit follows there;
    // it runs to the next blank and keeps at most 31 bytes. A missing file gives "unknown".
    const Case cases[] = {
        {"missing file", std::nullopt, "unknown", ""},
        {"empty file", "", "", ""},
        {"CR LF", "RALLOX 1.2.3\r\nsecond 4.5\r\n", "RALLOX 1.2.3", "1.2.3"},
        {"lone CR", "RALLOX 7\rrest", "RALLOX 7", "7"},
        {"number cut at next blank", "RALLOX 1.2 beta 3", "RALLOX 1.2 beta 3", "1.2"},
        {"letter after first blank", "RALLOX beta 2", "RALLOX beta 2", ""},
        {"second blank after first", "RALLOX  2", "RALLOX  2", ""},
        {"sign after first blank", "RALLOX -2", "RALLOX -2", ""},
        {"no blank", "RALLOX2.0", "RALLOX2.0", ""},
        {"leading blank", " 9 lives", " 9 lives", "9"},
        {"zero after the first blank", "RALLOX 0.9.1", "RALLOX 0.9.1", "0.9.1"},
        {"line cut at 127", std::string(200, 'v') + "\n", std::string(127, 'v'), ""},
        {"number cut at 31", "R " + std::string(40, '7'), "R " + std::string(40, '7'), std::string(31, '7')},
        {"blank as the 127th byte", long_word + " 5", long_word + " ", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        if (c.file)
            write_file(tmp / "VERSION", *c.file);
        // The case's VERSION file is written into tmp, so bundle_dir is pointed there before
        // reading.
        SDL_strlcpy(bundle_dir, tmp.path.c_str(), sizeof bundle_dir);
        // The missing-file and no-number cases expect an empty string, so this stale text shows
        // the field is cleared rather than left alone.
        SDL_strlcpy(version_number, "stale", sizeof version_number);

        read_version_line();

        EXPECT_EQ(std::string(version_line), c.line);
        EXPECT_EQ(std::string(version_number), c.number);
    }
}

TEST(CommandLine, ScanTakesOptionsWholeAndWithCase)
{
    struct Case {
        std::vector<const char *> args;  // after the program's own
        bool force_window, no_launch, fan_pack;
        const char *source;  // null: none taken
    };
    // The table sets out the rules. Options match only when whole and lower case. --setup-from
    // takes the next argument whatever it is, even another option or an empty string, and the last
    // one wins. A trailing --setup-from sets nothing. Other arguments such as game-arg are passed
    // over.
    const Case cases[] = {
        {{}, false, false, false, nullptr},
        {{"--setup"}, true, false, false, nullptr},
        {{"--setup", "--setup-from", "C:\\Games\\Rally"}, true, false, false, "C:\\Games\\Rally"},
        {{"--setup-from"}, false, false, false, nullptr},
        {{"--fan-pack", "--setup-from"}, false, false, true, nullptr},
        {{"--setup-from", "first", "--setup-from", "second"}, false, false, false, "second"},
        {{"--setup-from", "--no-launch"}, false, false, false, "--no-launch"},
        {{"--setup-from", "--setup"}, false, false, false, "--setup"},
        {{"--setup-from", ""}, false, false, false, ""},
        {{"--fan-pack", "--no-launch"}, false, true, true, nullptr},
        {{"game-arg", "--setup-from", "p", "--no-launch", "--fan-pack"}, false, true, true, "p"},
        {{"--SETUP", "--setup=1", "--Fan-Pack", "--no-launch ", "--setup-from=x", "-setup"},
         false,
         false,
         false,
         nullptr},
    };
    for (const Case &c : cases) {
        // argv[0] holds the program's name, as in a real main, and the array ends with a null
        // pointer.
        std::vector<char *> argv = {const_cast<char *>("rallox-launcher")};
        std::string trace;
        for (const char *arg : c.args) {
            argv.push_back(const_cast<char *>(arg));
            trace += std::string(" [") + arg + "]";
        }
        SCOPED_TRACE(trace);
        argv.push_back(nullptr);

        // argc counts the program name but not the closing null.
        const CommandLine options = parse_command_line(static_cast<int>(argv.size() - 1), argv.data());

        EXPECT_EQ(options.force_window, c.force_window);
        EXPECT_EQ(options.no_launch, c.no_launch);
        EXPECT_EQ(options.fan_pack, c.fan_pack);
        if (c.source) {
            // ASSERT ends the case before EXPECT_STREQ could read through a null pointer.
            ASSERT_NE(options.source_arg, nullptr);
            EXPECT_STREQ(options.source_arg, c.source);
        } else {
            EXPECT_EQ(options.source_arg, nullptr);
        }
    }
}

TEST(Roots, BundleAndUserFolderFromTheEnvironment)
{
    struct Case {
        const char *name;
        std::optional<std::string> bundle, user, appdata;  // "$T" stands for the temporary folder
        std::string expected_bundle;                       // "<base>": the test program's folder
        std::string expected_user;
    };
    // Set variables are used as they stand, trailing separator included, and an empty value still
    // counts as set. The base path and APPDATA come into play only when RALLOX_BUNDLE and
    // RALLOX_USER are unset.
    const Case cases[] = {
        {"both set, separators kept", "$T/bundle/", "$T/u/v/w", std::nullopt, "$T/bundle/", "$T/u/v/w"},
        {"set and empty", "", "", std::nullopt, "", ""},
        {"base path and APPDATA", std::nullopt, std::nullopt, "$T/appdata", "<base>", "$T/appdata/rallox-native"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir tmp;
        ScopedEnv env({{"RALLOX_BUNDLE", expand(c.bundle, tmp.path)},
                       {"RALLOX_USER", expand(c.user, tmp.path)},
                       {"APPDATA", expand(c.appdata, tmp.path)}});

        // Fills the bundle_dir and user_dir globals that are compared below.
        resolve_folders();

        std::string expected_bundle = *expand(c.expected_bundle, tmp.path);
        // SDL_GetBasePath ends with a separator that the code removes, so a base of "/opt/rallox/"
        // is expected as "/opt/rallox".
        if (expected_bundle == "<base>") {
            // The base path without its one trailing separator.
            expected_bundle = SDL_GetBasePath();
            expected_bundle.pop_back();
        }
        EXPECT_EQ(std::string(bundle_dir), expected_bundle);
        const std::string expected_user = *expand(c.expected_user, tmp.path);
        EXPECT_EQ(std::string(user_dir), expected_user);
        // A user folder that was given must also exist on disk after the call; an empty one has
        // nothing to check.
        if (!expected_user.empty()) {
            EXPECT_TRUE(fs::is_directory(expected_user)) << "the user folder is created";
        }
    }
}

// The base path comes with the platform's separator at its end: '\' on
// Windows, which this machine never produces, so the cut is tested directly.
TEST(Roots, BasePathLosesExactlyOneTrailingSeparator)
{
    // Exactly one separator goes, of either kind. A doubled separator leaves one behind, a path
    // without one is unchanged, and a lone separator or empty text becomes empty.
    const struct {
        const char *path, *expected;
    } cases[] = {
        {"C:\\Games\\RALLOX\\", "C:\\Games\\RALLOX"},
        {"/opt/rallox/", "/opt/rallox"},
        {"C:\\Games\\\\", "C:\\Games\\"},
        {"/opt//", "/opt/"},
        {"/opt/rallox", "/opt/rallox"},
        {"\\", ""},
        {"", ""},
    };
    for (const auto &c : cases) {
        PathBuffer path;
        // cut_trailing_separator edits the buffer in place, so each case starts from a fresh copy.
        SDL_strlcpy(path, c.path, sizeof path);
        cut_trailing_separator(path);
        EXPECT_STREQ(path, c.expected) << c.path;
    }
}

TEST(Roots, DefaultUserFolder)
{
    struct Case {
        const char *name;
        std::optional<std::string> appdata, data_home, home;  // "$T" stands for the temporary folder
        std::string expected;                                 // "<account>": the passwd home folder
    };
    // The cases give this order: APPDATA, then XDG_DATA_HOME when it is absolute, then HOME's
    // .local/share, then the account's home. An empty APPDATA still wins and gives
    // "/rallox-native". An empty or relative XDG_DATA_HOME and an empty HOME are passed over.
    const Case cases[] = {
        {"APPDATA wins", "$T/app", "$T/xdg", "$T/home", "$T/app/rallox-native"},
        {"APPDATA set and empty", "", "$T/xdg", "$T/home", "/rallox-native"},
        {"XDG_DATA_HOME", std::nullopt, "$T/xdg", "$T/home", "$T/xdg/rallox-native"},
        {"XDG_DATA_HOME empty", std::nullopt, "", "$T/home", "$T/home/.local/share/rallox-native"},
        {"XDG_DATA_HOME relative", std::nullopt, "data", "$T/home", "$T/home/.local/share/rallox-native"},
        {"HOME only", std::nullopt, std::nullopt, "$T/home", "$T/home/.local/share/rallox-native"},
        {"HOME unset", std::nullopt, std::nullopt, std::nullopt, "<account>/.local/share/rallox-native"},
        {"HOME empty", std::nullopt, std::nullopt, "", "<account>/.local/share/rallox-native"},
    };
    // Nothing is created under this folder here; the results are compared only as text.
    const std::string tmp = "/tmp/somewhere";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv env({{"APPDATA", expand(c.appdata, tmp)},
                       {"XDG_DATA_HOME", expand(c.data_home, tmp)},
                       {"HOME", expand(c.home, tmp)}});

        PathBuffer out;
        default_user_dir(out);

        const std::string result = out;
        const std::string expected = *expand(c.expected, tmp);
        // The account's home is not known in advance, so only the text after the nine characters
        // of "<account>" is compared, and the result must start with '/'.
        if (expected.rfind("<account>", 0) == 0) {
            const std::string tail = expected.substr(9);
            ASSERT_GT(result.size(), tail.size());
            EXPECT_EQ(result.substr(result.size() - tail.size()), tail);
            EXPECT_EQ(result[0], '/');
        } else {
            EXPECT_EQ(result, expected);
        }
    }
}

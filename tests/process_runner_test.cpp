#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <string>
#include <vector>

#include "print_and_exit.h"
#include "process_runner.h"
#include "process_start.h"
#include "recorded_args.h"
#include "roots.h"
#include "test_support.h"

namespace {

// Runs args through the runner with user_dir set to folder.
int run_in(const std::string &folder, const std::vector<std::string> &args)
{
    SDL_strlcpy(user_dir, folder.c_str(), sizeof user_dir);
    std::vector<const char *> list;
    for (const std::string &arg : args)
        list.push_back(arg.c_str());
    list.push_back(nullptr);
    return run_logged_process(list.data());
}

std::string record(const std::vector<std::string> &args, const std::string &output, int exit_code)
{
    std::string text = "$";
    for (const std::string &arg : args)
        text += " " + arg;
    return text + "\n" + output + "\n[exit " + std::to_string(exit_code) + "]\n";
}

std::string up_to_nul(const std::string &bytes) { return bytes.substr(0, bytes.find('\0')); }

}  // namespace

TEST(Runner, LogsWholeOutputAndKeepsItsTail)
{
    struct Case {
        long out_bytes, err_bytes;
        int exit_code;
        const char *pattern;
    } cases[] = {
        {0, 0, 0, "letters"},       {2047, 0, 0, "letters"},         // kept whole
        {2048, 0, 1, "letters"},                                     // loses its first byte
        {5000, 0, 255, "letters"},  {0, 0, 0, "letters"},            // a run without output empties the previous tail
        {3000, 1000, 1, "letters"},                                  // tail spans the end of stdout and all of stderr
        {0, 20, 3, "letters"},      {256, 0, 0, "lines"},            // output ending in a line end leaves an empty line
        {100, 0, 0, "nul"},                                          // a NUL cuts both the record and the tail
        {100, 3000, 0, "nul"},      {1 << 20, 1 << 20, 7, "lines"},  // more than any pipe buffer holds
    };

    TempDir tmp;
    std::string expected_log;
    for (const Case &c : cases) {
        const std::vector<std::string> args = {TOOL_PRINT_AND_EXIT, std::to_string(c.out_bytes),
                                               std::to_string(c.err_bytes), std::to_string(c.exit_code), c.pattern};
        SCOPED_TRACE(args[1] + " " + args[2] + " " + args[3] + " " + args[4]);
        const std::string output =
            print_and_exit_bytes(c.out_bytes, 'a', c.pattern) + print_and_exit_bytes(c.err_bytes, 'A', c.pattern);
        const std::string tail = output.size() >= 2047 ? output.substr(output.size() - 2047) : output;

        EXPECT_EQ(run_in(tmp.path, args), c.exit_code);
        EXPECT_EQ(std::string(error_detail), up_to_nul(tail));
        expected_log += record(args, up_to_nul(output), c.exit_code);
        EXPECT_EQ(read_file(tmp / "setup.log"), expected_log);
    }
}

TEST(Runner, ProgramThatCannotStartLeavesNoRecord)
{
    TempDir tmp;
    const std::string program = tmp / "no such tool";
    EXPECT_EQ(run_in(tmp.path, {program, "arg"}), -1);
    EXPECT_FALSE(exists(tmp / "setup.log"));

    const std::string prefix = "cannot start " + program + ": ";
    const std::string detail = error_detail;
    EXPECT_EQ(detail.substr(0, prefix.size()), prefix);
    EXPECT_GT(detail.size(), prefix.size()) << "the platform's error text is missing";
}

TEST(Runner, AppendsRecordsWithArgumentsUnquoted)
{
    TempDir tmp;
    write_file(tmp / "setup.log", "earlier run\n");
    const std::vector<std::string> first = {TOOL_PRINT_AND_EXIT, "5", "0", "0", "letters", "two words", " padded ", ""};
    const std::vector<std::string> second = {TOOL_PRINT_AND_EXIT, "0", "3", "4"};

    EXPECT_EQ(run_in(tmp.path, first), 0);
    EXPECT_EQ(run_in(tmp.path, second), 4);

    // Spelled out rather than built with record(), to pin the exact bytes once.
    const std::string tool = TOOL_PRINT_AND_EXIT;
    EXPECT_EQ(read_file(tmp / "setup.log"),
              "earlier run\n"
              "$ " +
                  tool +
                  " 5 0 0 letters two words  padded  \n"
                  "abcde\n"
                  "[exit 0]\n"
                  "$ " +
                  tool +
                  " 0 3 4\n"
                  "ABC\n"
                  "[exit 4]\n");
    EXPECT_STREQ(error_detail, "ABC");
}

// A program runs in the folder it is given, one started in the background
// too, and its record names that folder on a line of its own. The folder's
// name lies outside ASCII and every ANSI code page. A folder that can't be
// entered makes a start that failed.
TEST(Runner, RunsInItsWorkingFolder)
{
    TempDir tmp;
    const std::string folder = tmp / "Ралли 玩家", tool = TOOL_ARG_RECORDER;
    ASSERT_TRUE(SDL_CreateDirectory(folder.c_str())) << SDL_GetError();
    SDL_strlcpy(user_dir, tmp.path.c_str(), sizeof user_dir);
    const char *args[] = {TOOL_ARG_RECORDER, "logged", nullptr};
    {
        ScopedEnv env("RALLOX_TEST_ARGS_FILE", "logged-args");  // relative: lands where it runs
        EXPECT_EQ(run_logged_process(args, folder.c_str()), 0);
    }
    EXPECT_EQ(recorded_args(folder + "/logged-args"), (std::vector<std::string>{tool, "logged"}));
    const std::string record = "# working folder: " + folder + "\n$ " + tool + " logged\n\n[exit 0]\n";
    EXPECT_EQ(read_file(tmp / "setup.log"), record);

    const char *background_args[] = {TOOL_ARG_RECORDER, "background", nullptr};
    {
        ScopedEnv env("RALLOX_TEST_ARGS_FILE", "background-args");
        SDL_Process *process =
            start_process(background_args, {.background = true, .working_directory = folder.c_str()});
        ASSERT_NE(process, nullptr) << SDL_GetError();
        SDL_DestroyProcess(process);
    }
    ASSERT_TRUE(wait_for_record(folder + "/background-args", 60000));
    EXPECT_EQ(recorded_args(folder + "/background-args"), (std::vector<std::string>{tool, "background"}));

    const std::string missing = tmp / "missing";
    for (bool background : {false, true}) {
        SCOPED_TRACE(background);
        SDL_Process *process = start_process(args, {.background = background, .working_directory = missing.c_str()});
        EXPECT_EQ(process, nullptr);
        SDL_DestroyProcess(process);
    }
    EXPECT_EQ(run_logged_process(args, missing.c_str()), -1);
    const std::string prefix = "cannot start " + tool + ": ";
    EXPECT_EQ(std::string(error_detail).substr(0, prefix.size()), prefix);
    EXPECT_EQ(read_file(tmp / "setup.log"), record);
    EXPECT_FALSE(exists(missing));
}

TEST(Runner, UnwritableLogChangesNeitherResultNorTail)
{
    TempDir tmp;
    const std::string missing_folder = tmp / "not-made";
    EXPECT_EQ(run_in(missing_folder, {TOOL_PRINT_AND_EXIT, "10", "0", "3"}), 3);
    EXPECT_STREQ(error_detail, "abcdefghij");
    EXPECT_FALSE(exists(missing_folder));
}

#pragma once
// Shared test helpers: scoped temporary folders, small file helpers, a
// child-process runner (through SDL, with an environment of its own), scoped
// environment changes, the log and status as a test reads them, and waits
// for a condition with a bound.
#include <SDL3/SDL_log.h>
#include <SDL3/SDL_thread.h>

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tool_paths.h"

/// A fresh folder under /tmp (on Windows in the system's temporary folder),
/// removed with everything in it at scope end.
struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    std::string operator/(const std::string &relative) const { return path + "/" + relative; }
};

/// The path with every '/' turned into '\', as Windows' own dialogs and
/// shells spell it.
std::string backslashed(std::string path);
/// Writes bytes to path, creating parent folders.
void write_file(const std::string &path, const std::string &bytes);
/// Whole file, or "<missing>" when it cannot be read.
std::string read_file(const std::string &path);
bool exists(const std::string &path);

struct RunResult {
    int exit_code = -1;
    std::string output;  ///< stdout and stderr merged
};

/// Runs args[0] with args, the current environment plus env (an empty value
/// removes a variable), stdout+stderr captured. Blocks until it ends.
RunResult run_program(const std::vector<std::string> &args, const std::map<std::string, std::string> &env = {});

/// Like run_program, but a run that lasts longer than timeout_ms is killed;
/// ended tells whether it ended by itself. Its output is read while it runs.
RunResult run_program_for(int timeout_ms, bool *ended, const std::vector<std::string> &args,
                          const std::map<std::string, std::string> &env = {});

/// Starts args[0] like run_program but returns at once; null on failure.
/// Hand the process to finish_program, or kill it and then finish it.
struct SDL_Process;
SDL_Process *start_program(const std::vector<std::string> &args, const std::map<std::string, std::string> &env = {});
/// True when the process ended within timeout_ms; its exit code then goes to exit_code.
bool wait_for_exit(SDL_Process *process, int timeout_ms, int *exit_code);
/// Reads the output to its end, waits for the exit and destroys the process.
RunResult finish_program(SDL_Process *process);
/// Runs stage on an SDL thread (SDL frees its per-thread records when such a
/// thread ends) and stores what it returns in result, which the caller sets
/// to -1 first and may watch while it runs. Null when no thread was made.
struct SDL_Thread;
SDL_Thread *start_stage_thread(int (*stage)(), std::atomic<int> *result);
/// Runs a whole job's thread body (it calls finish_job) to its end, from
/// done 0 and ok 1; checks that it set done, and returns ok.
int run_job_thread(SDL_ThreadFunction body);
/// True once condition holds, polling it every 10 ms for at most timeout_ms.
/// Tests wait for conditions, never for a fixed time.
bool wait_until(const std::function<bool()> &condition, int timeout_ms);
/// True once path exists, within timeout_ms.
bool wait_for_file(const std::string &path, int timeout_ms);
/// True once the job's done flag is 1 (acquire), within timeout_ms.
bool wait_for_job_end(int timeout_ms);

/// Sets (a value) or unsets (nullopt) variables in SDL's process environment
/// for one scope, the one SDL_getenv reads and children inherit.
struct ScopedEnv {
    explicit ScopedEnv(const std::map<std::string, std::optional<std::string>> &values);
    ScopedEnv(const std::string &name, const std::optional<std::string> &value) : ScopedEnv({{name, value}}) {}
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;
    std::map<std::string, std::optional<std::string>> saved;
};

/// For what only an account without root's rights meets (a file it cannot
/// open, an entry it cannot remove). Run as root on Linux, reruns the current
/// test in a child process without root's right to pass over a file's
/// permissions (setpriv drops it), still as root, so that it reaches the test
/// program wherever the checkout lies; checks that it passed there and
/// returns true: the caller then returns at once. Otherwise returns false
/// and the caller runs the test itself.
bool ran_without_root_rights_in_child();
/// Makes the file at path unreadable to this process; false where a test
/// can't (Windows, where Wine and the system show no such permissions).
bool make_unreadable(const std::string &path);
/// Makes the file at path one that this process cannot remove: its folder
/// read-only here (which holds for an account without root's rights), the
/// file held open without delete sharing on Windows (a read-only attribute
/// would not do: removals clear it first).
void keep_from_removal(const std::string &path);
/// Undoes keep_from_removal.
void allow_removal(const std::string &path);
/// Hands the folder at path to another account, readable and listable by
/// all and changeable by none but that account, whose rights this process
/// can't give itself back without root's rights; false where a test can't
/// (Windows). take_back_folder makes it this process's own again, with all
/// of its owner's rights.
bool give_folder_away(const std::string &path);
void take_back_folder(const std::string &path);

/// The path of the running test program.
std::string this_program();
/// This test program and the filter that runs only the current test, for
/// rerunning it in a child process in another role.
std::vector<std::string> this_test_command();

/// Sets PATH of the process itself for one scope: the platform looks a
/// program named without a folder up there, not in SDL's environment.
struct ScopedSearchPath {
    explicit ScopedSearchPath(const std::string &path);
    /// PATH as it stands with folder before the rest.
    static std::string with_first(const std::string &folder);
    ~ScopedSearchPath();
    ScopedSearchPath(const ScopedSearchPath &) = delete;
    ScopedSearchPath &operator=(const ScopedSearchPath &) = delete;
    std::optional<std::string> saved;
};

/// Collects every SDL_Log line while alive; the earlier log output comes back after.
struct LogCapture {
    std::vector<std::string> lines;
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;
    SDL_LogOutputFunction previous_output = nullptr;
    void *previous_data = nullptr;
};

/// The headless echo for one scope: headless is 1 and every echoed line is
/// collected; headless and the log output come back after.
struct HeadlessEcho : LogCapture {
    HeadlessEcho();
    ~HeadlessEcho();
    unsigned char saved_headless;
};

struct StatusCopy {
    std::string title, detail;
    double progress;
};
/// Title, detail and progress, copied in one hold of status_lock as a frame does.
StatusCopy read_status();

/// Pids of the live processes (zombies aside) whose command line holds text,
/// such as a test's own temp folder: what a test started and what those
/// started in turn, wherever they were reparented.
std::vector<int> processes_mentioning(const std::string &text);
/// Kills every process processes_mentioning finds, so that a failed test
/// leaves nothing running; true when there was none.
bool kill_processes_mentioning(const std::string &text);

/// Makes link a symbolic link to the file target; false where the platform
/// makes none (mingw's std::filesystem under Wine).
bool make_file_link(const std::string &target, const std::string &link);

/// The exit code SDL reports for a child it killed with force: -SIGKILL
/// here, 1 on Windows (TerminateProcess's code).
extern const int killed_exit_code;

/// A program's file name as the platform spells it: name, or name.exe on Windows.
std::string program_file(const std::string &name);

/// SHA-256 of every regular file below root, keyed by relative path, for
/// proving that a tree was left untouched.
std::map<std::string, std::string> hash_tree(const std::string &root);
/// Every entry below root, keyed by relative path ('/' between folders):
/// "<folder>" for a folder, else the file's bytes ("<unreadable>" when they
/// cannot be read). Listed through SDL, which takes paths of any length on
/// Windows too (mingw's std::filesystem stops at 260 characters).
std::map<std::string, std::string> tree_entries(const std::string &root);

/// The path of relative ('/'-separated) below root as the platform's folder
/// listing spells a folder it walked into: each component after the
/// listing's own separator ('\' on Windows), for what find_game_dir reports.
std::string listed_below(const std::string &root, const std::string &relative);

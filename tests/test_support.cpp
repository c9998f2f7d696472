/*
 * Helpers shared by the tests. They make temporary folders and read and write files through UTF-8
 * paths. They start child programs with a chosen environment and collect their output, run stage
 * and job bodies on threads, and poll with timeouts. Scoped objects change the environment, the
 * log output or the headless flag and undo the change on destruction. Several helpers use the
 * shared status record; read_status needs status_lock to exist first. hash_tree and tree_entries
 * capture a folder as maps keyed by relative path, so trees can be compared before and after a
 * step.
 */
#include "test_support.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "process_start.h"
#include "sha256.h"
#include "status.h"
#include "utf8_path.h"

namespace fs = std::filesystem;

// An empty path means there is nothing to remove. The error_code overload keeps removal failures
// from throwing out of the destructor.
TempDir::~TempDir()
{
    std::error_code ignored;
    if (!path.empty())
        fs::remove_all(utf8_path(path), ignored);
}

// Turns each forward slash into a backslash, so "a/b/c" becomes "a\b\c".
std::string backslashed(std::string path)
{
    for (char &c : path)
        if (c == '/')
            c = '\\';
    return path;
}

void write_file(const std::string &path, const std::string &bytes)
{
    const fs::path p = utf8_path(path);
    // Parent folders are made first, so a file can be written at any depth in a new tree; trunc
    // replaces an existing file's bytes.
    if (p.has_parent_path())
        fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const std::string &path)
{
    std::ifstream in(utf8_path(path), std::ios::binary);
    // A file that cannot be opened reads as the text "<missing>", which tests compare like any
    // other content.
    if (!in)
        return "<missing>";
    std::ostringstream data;
    data << in.rdbuf();
    return data.str();
}

bool exists(const std::string &path)
{
    std::error_code ignored;
    // symlink_status looks at a link itself, so a dangling link counts as existing. An error gives
    // a status that reads as not existing.
    return fs::exists(fs::symlink_status(utf8_path(path), ignored));
}

SDL_Process *start_program(const std::vector<std::string> &args, const std::map<std::string, std::string> &env)
{
    // argv points into the strings in args and ends with the null pointer that argument lists
    // need.
    std::vector<const char *> argv;
    for (const std::string &arg : args)
        argv.push_back(arg.c_str());
    argv.push_back(nullptr);

    // Starts from a copy of this process's environment. An empty value in env removes that
    // variable rather than setting it to empty text.
    SDL_Environment *environment = SDL_CreateEnvironment(true);
    for (const auto &[name, value] : env) {
        if (value.empty())
            SDL_UnsetEnvironmentVariable(environment, name.c_str());
        else
            SDL_SetEnvironmentVariable(environment, name.c_str(), value.c_str(), true);
    }
    SDL_Process *process =
        start_process(argv.data(), {.capture_output = true, .merge_errors = true, .environment = environment});
    SDL_DestroyEnvironment(environment);
    return process;
}

SDL_Thread *start_stage_thread(int (*stage)(), std::atomic<int> *result)
{
    struct Run {
        int (*stage)();
        std::atomic<int> *result;
    };
    // Run lives on the heap because the thread may run after this function returns. The thread
    // deletes it after storing the result; if no thread was made, it is deleted here.
    Run *run = new Run{stage, result};
    SDL_Thread *thread = SDL_CreateThread(
        [](void *data) {
            const Run *run = static_cast<Run *>(data);
            // The stage's return value goes into the atomic, which the caller can poll while the
            // thread runs.
            run->result->store(run->stage());
            delete run;
            return 0;
        },
        "stage", run);
    if (!thread)
        delete run;
    return thread;
}

std::vector<std::string> this_test_command()
{
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    // Builds a command that reruns only the current test, chosen by suite and name, through
    // this_program().
    return {this_program(), std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()};
}

int run_job_thread(SDL_ThreadFunction body)
{
    // Resets the record to an unfinished, successful job, so a done of 1 afterwards can only come
    // from the body.
    status.done.store(0);
    status.ok.store(1);
    SDL_Thread *thread = SDL_CreateThread(body, "setup", nullptr);
    EXPECT_NE(thread, nullptr) << SDL_GetError();
    // Blocks until the body returns, then checks that it marked the job done; the return value is
    // the ok it left.
    SDL_WaitThread(thread, nullptr);
    EXPECT_EQ(status.done.load(), 1);
    return status.ok.load();
}

bool wait_until(const std::function<bool()> &condition, int timeout_ms)
{
    // Polls every 10 ms. The condition is tested before the deadline, so even a 0 ms timeout
    // checks once.
    const Uint64 deadline = SDL_GetTicks() + static_cast<Uint64>(timeout_ms);
    for (;;) {
        if (condition())
            return true;
        if (SDL_GetTicks() >= deadline)
            return false;
        SDL_Delay(10);
    }
}

bool wait_for_exit(SDL_Process *process, int timeout_ms, int *exit_code)
{
    // With block false, SDL_WaitProcess returns true only once the process has ended, and then it
    // fills exit_code.
    return wait_until([&] { return SDL_WaitProcess(process, false, exit_code); }, timeout_ms);
}

RunResult finish_program(SDL_Process *process)
{
    RunResult result;
    size_t length = 0;
    // Reads all output and the exit code in one call, then destroys the process, so the handle is
    // gone afterwards.
    char *output = static_cast<char *>(SDL_ReadProcess(process, &length, &result.exit_code));
    if (output)
        result.output.assign(output, length);
    SDL_free(output);
    SDL_DestroyProcess(process);
    return result;
}

RunResult run_program(const std::vector<std::string> &args, const std::map<std::string, std::string> &env)
{
    SDL_Process *process = start_program(args, env);
    if (!process) {
        RunResult result;
        // When the program cannot start, output holds SDL's error text and exit_code keeps
        // RunResult's default.
        result.output = SDL_GetError();
        return result;
    }
    return finish_program(process);
}

RunResult run_program_for(int timeout_ms, bool *ended, const std::vector<std::string> &args,
                          const std::map<std::string, std::string> &env)
{
    *ended = false;
    RunResult result;
    SDL_Process *process = start_program(args, env);
    if (!process) {
        result.output = SDL_GetError();
        return result;
    }
    // The pipe is read without blocking until its end, which comes with the
    // program's, or until the time is up.
    SDL_IOStream *output = SDL_GetProcessOutput(process);
    const Uint64 deadline = SDL_GetTicks() + static_cast<Uint64>(timeout_ms);
    // A read of 0 bytes with status NOT_READY means nothing is ready yet, so the loop sleeps 10 ms
    // and tries again. Any other status means the pipe has closed or failed, and the loop ends.
    while (SDL_GetTicks() < deadline) {
        char buffer[4096];
        const size_t got = SDL_ReadIO(output, buffer, sizeof buffer);
        result.output.append(buffer, got);
        if (got == 0 && SDL_GetIOStatus(output) != SDL_IO_STATUS_NOT_READY)
            break;
        if (got == 0)
            SDL_Delay(10);
    }
    const Uint64 now = SDL_GetTicks();
    *ended = wait_for_exit(process, now < deadline ? static_cast<int>(deadline - now) : 0, &result.exit_code);
    if (!*ended) {
        // A program still running at the deadline is killed and waited on, and ended stays false
        // so the caller can tell.
        SDL_KillProcess(process, true);
        SDL_WaitProcess(process, true, nullptr);
    }
    SDL_DestroyProcess(process);
    return result;
}

bool wait_for_file(const std::string &path, int timeout_ms)
{
    return wait_until([&] { return exists(path); }, timeout_ms);
}

bool wait_for_job_end(int timeout_ms)
{
    // Uses an acquire load, as the status tests do when a reader checks done before reading ok and
    // the texts.
    return wait_until([] { return status.done.load(std::memory_order_acquire) == 1; }, timeout_ms);
}

ScopedEnv::ScopedEnv(const std::map<std::string, std::optional<std::string>> &values)
{
    SDL_Environment *environment = SDL_GetEnvironment();
    for (const auto &[name, value] : values) {
        // Each variable's old value, or its absence, is saved before the change; a nullopt value
        // unsets the variable.
        const char *old = SDL_GetEnvironmentVariable(environment, name.c_str());
        saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        if (value)
            SDL_SetEnvironmentVariable(environment, name.c_str(), value->c_str(), true);
        else
            SDL_UnsetEnvironmentVariable(environment, name.c_str());
    }
}

ScopedEnv::~ScopedEnv()
{
    SDL_Environment *environment = SDL_GetEnvironment();
    // Puts each saved variable back, unsetting any that were absent before.
    for (const auto &[name, value] : saved) {
        if (value)
            SDL_SetEnvironmentVariable(environment, name.c_str(), value->c_str(), true);
        else
            SDL_UnsetEnvironmentVariable(environment, name.c_str());
    }
}

LogCapture::LogCapture()
{
    // Saves the current output so the destructor can restore it. Until then, every SDL log message
    // of any category or priority is appended to lines through this pointer.
    SDL_GetLogOutputFunction(&previous_output, &previous_data);
    SDL_SetLogOutputFunction([](void *self, int, SDL_LogPriority,
                                const char *message) { static_cast<LogCapture *>(self)->lines.push_back(message); },
                             this);
}

LogCapture::~LogCapture() { SDL_SetLogOutputFunction(previous_output, previous_data); }

// Switches the echo on and keeps the earlier value for the destructor to restore.
HeadlessEcho::HeadlessEcho() : saved_headless(headless) { headless = 1; }

HeadlessEcho::~HeadlessEcho() { headless = saved_headless; }

StatusCopy read_status()
{
    SDL_LockMutex(status_lock);
    // Takes title, detail and progress together under status_lock, so all three come from the same
    // moment.
    StatusCopy copy{status.title, status.detail, status.progress};
    SDL_UnlockMutex(status_lock);
    return copy;
}

std::map<std::string, std::string> hash_tree(const std::string &root)
{
    std::map<std::string, std::string> hashes;
    std::error_code ignored;
    const fs::path top = utf8_path(root);
    // Only regular files are hashed, keyed by their path relative to root with forward slashes. If
    // root cannot be opened, the error form leaves the iterator at its end and the map comes back
    // empty.
    for (auto it = fs::recursive_directory_iterator(top, ignored); it != fs::recursive_directory_iterator(); ++it) {
        if (!it->is_regular_file())
            continue;
        // A file that cannot be hashed keeps this empty text as its value, provided the call
        // leaves it unwritten.
        char hex[65] = "";
        sha256_file(utf8_text(it->path()).c_str(), hex);
        const std::u8string relative = fs::relative(it->path(), top).generic_u8string();
        hashes[std::string(relative.begin(), relative.end())] = hex;
    }
    return hashes;
}

namespace {

// Walks folder recursively, adding each entry under its path from the root. A folder maps to
// "<folder>", and anything else maps to its full contents or "<unreadable>".
void add_entries(const std::string &folder, const std::string &relative, std::map<std::string, std::string> &entries)
{
    std::vector<std::string> names;
    // Names are gathered first and examined only after the enumeration has finished.
    SDL_EnumerateDirectory(
        folder.c_str(),
        [](void *out, const char *, const char *name) {
            static_cast<std::vector<std::string> *>(out)->push_back(name);
            return SDL_ENUM_CONTINUE;
        },
        &names);
    for (const std::string &name : names) {
        const std::string path = folder + "/" + name;
        const std::string key = relative.empty() ? name : relative + "/" + name;
        SDL_PathInfo info;
        // When the path lookup fails, the entry goes to the file branch, where a failed load
        // records "<unreadable>".
        if (SDL_GetPathInfo(path.c_str(), &info) && info.type == SDL_PATHTYPE_DIRECTORY) {
            entries[key] = "<folder>";
            add_entries(path, key, entries);
        } else {
            size_t size = 0;
            void *bytes = SDL_LoadFile(path.c_str(), &size);
            entries[key] = bytes ? std::string(static_cast<const char *>(bytes), size) : "<unreadable>";
            SDL_free(bytes);
        }
    }
}

}  // namespace

// Lists everything below root. For example, a file b inside folder a gives "a" mapped to
// "<folder>" and "a/b" mapped to b's bytes.
std::map<std::string, std::string> tree_entries(const std::string &root)
{
    std::map<std::string, std::string> entries;
    add_entries(root, "", entries);
    return entries;
}

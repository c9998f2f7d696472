// Linux side of the test helpers: temporary folders under /tmp, the
// process's own PATH, processes found through /proc, and reruns without
// root's rights.
#include "test_support.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

TempDir::TempDir()
{
    char pattern[] = "/tmp/rallox-test-XXXXXX";
    const char *made = mkdtemp(pattern);
    path = made ? made : "";
}

ScopedSearchPath::ScopedSearchPath(const std::string &path)
{
    if (const char *old = std::getenv("PATH"))
        saved = old;
    setenv("PATH", path.c_str(), 1);
}

ScopedSearchPath::~ScopedSearchPath()
{
    if (saved)
        setenv("PATH", saved->c_str(), 1);
    else
        unsetenv("PATH");
}

std::string ScopedSearchPath::with_first(const std::string &folder)
{
    const char *rest = std::getenv("PATH");
    return folder + ":" + (rest ? rest : "");
}

std::vector<int> processes_mentioning(const std::string &text)
{
    std::vector<int> pids;
    std::error_code ignored;
    for (const auto &entry : fs::directory_iterator("/proc", ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos || std::stoi(name) == getpid())
            continue;
        // Arguments are NUL-separated; a zombie's command line is empty, and
        // one that has gone meanwhile reads as "<missing>".
        const std::string command_line = read_file(entry.path() / "cmdline");
        if (command_line != "<missing>" && command_line.find(text) != std::string::npos)
            pids.push_back(std::stoi(name));
    }
    return pids;
}

bool kill_processes_mentioning(const std::string &text)
{
    const std::vector<int> pids = processes_mentioning(text);
    for (int pid : pids)
        kill(pid, SIGKILL);
    return pids.empty();
}

std::string this_program() { return fs::read_symlink("/proc/self/exe").string(); }

namespace {

// Whether this process passes over a file's permissions: its effective
// capabilities hold CAP_DAC_OVERRIDE (bit 1) or CAP_DAC_READ_SEARCH (bit 2).
bool has_root_file_rights()
{
    std::istringstream status(read_file("/proc/self/status"));
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("CapEff:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) & 0x6) != 0;
    }
    return geteuid() == 0;
}

}  // namespace

bool ran_without_root_rights_in_child()
{
    if (!has_root_file_rights())
        return false;
    // Root without the rights that pass over a file's permissions: its own
    // files stay in reach (the test program, in a clone that other accounts
    // such as nobody cannot enter), while a file's mode binds it as it binds
    // an ordinary account.
    std::vector<std::string> command = {"/usr/bin/setpriv", "--bounding-set=-dac_override,-dac_read_search,-fowner"};
    const std::vector<std::string> test = this_test_command();
    command.insert(command.end(), test.begin(), test.end());
    const RunResult child = run_program(command);
    if (child.output.find("[==========] Running") == std::string::npos) {
        // setpriv could not drop the rights here, or the rerun could not reach
        // the test program (a checkout that root reaches only by those rights).
        [&] { GTEST_SKIP() << "this case needs root's file rights dropped, which failed here:\n" << child.output; }();
        return true;
    }
    EXPECT_EQ(child.exit_code, 0) << child.output;
    EXPECT_NE(child.output.find("[  PASSED  ] 1 test."), std::string::npos) << child.output;
    return true;
}

bool make_unreadable(const std::string &path)
{
    fs::permissions(path, fs::perms::none);
    return true;
}

void keep_from_removal(const std::string &path)
{
    fs::permissions(fs::path(path).parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
}

void allow_removal(const std::string &path) { fs::permissions(fs::path(path).parent_path(), fs::perms::owner_all); }

bool give_folder_away(const std::string &path)
{
    constexpr uid_t another_account = 4321;
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                              fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    return chown(path.c_str(), another_account, static_cast<gid_t>(-1)) == 0;
}

void take_back_folder(const std::string &path)
{
    EXPECT_EQ(chown(path.c_str(), geteuid(), static_cast<gid_t>(-1)), 0) << path;
    fs::permissions(path, fs::perms::owner_all);
}

bool make_file_link(const std::string &target, const std::string &link)
{
    std::error_code error;
    fs::create_symlink(target, link, error);
    return !error;
}

const int killed_exit_code = -SIGKILL;

std::string program_file(const std::string &name) { return name; }

std::string listed_below(const std::string &root, const std::string &relative) { return root + "/" + relative; }

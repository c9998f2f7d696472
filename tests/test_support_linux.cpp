// Linux side of the test helpers: temporary folders under /tmp, the
// process's own PATH, processes found through /proc, and reruns without
// root's rights.
#include "test_support.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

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

std::string this_program()
{
    return fs::read_symlink("/proc/self/exe").string();
}

bool ran_as_nobody_in_child()
{
    if (geteuid() != 0)
        return false;
    std::vector<std::string> command = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    const std::vector<std::string> test = this_test_command();
    command.insert(command.end(), test.begin(), test.end());
    const RunResult child = run_program(command);
    EXPECT_EQ(child.exit_code, 0) << child.output;
    EXPECT_NE(child.output.find("[  PASSED  ] 1 test."), std::string::npos) << child.output;
    return true;
}

bool make_file_link(const std::string &target, const std::string &link)
{
    std::error_code error;
    fs::create_symlink(target, link, error);
    return !error;
}

const int killed_exit_code = -SIGKILL;

std::string program_file(const std::string &name)
{
    return name;
}

std::string listed_below(const std::string &root, const std::string &relative)
{
    return root + "/" + relative;
}

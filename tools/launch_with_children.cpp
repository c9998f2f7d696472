// Starts a program with children it did not start, as a wrapper such as
// sh -c 'helper & exec program' does (Linux):
//   launch-with-children <folder> <program> [args...]
// Before it becomes the program (exec) it starts two children:
//   "kept" stays; once <folder>/leave exists it starts "kept-below", a child
//       of its own, which therefore starts after the program did;
//   a middle one starts "left" at once and ends once <folder>/leave exists,
//       so that "left" is then handed to whoever takes orphans (the program,
//       when it is a subreaper).
// Each role appends "<role> <pid>" to <folder>/record and stays until
// <folder>/gate exists (at most 120 s); none holds on to the standard
// streams. "left" starts in a clock tick (as /proc counts a start) before
// the program's; "kept" starts at the beginning of a later one and the exec
// follows at once, so that "kept" mostly starts in the program's own tick,
// as a wrapper's helper does.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::string folder;

bool exists(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

void wait_for(const std::string &path)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < limit && !exists(path))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

std::string record_text()
{
    std::ifstream in(folder + "/record");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void record(const char *role)
{
    const std::string line = std::string(role) + " " + std::to_string(getpid()) + "\n";
    const int fd = open((folder + "/record").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0 && write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        std::perror("launch-with-children: record");
    if (fd >= 0)
        close(fd);
}

void let_go_of_streams()
{
    const int null = open("/dev/null", O_RDWR);
    for (int fd : {0, 1, 2})
        dup2(null, fd);
}

// In a new child: records role, runs then (when given), and stays until the gate.
void start_role(const char *role, void (*then)() = nullptr)
{
    if (fork() != 0)
        return;
    let_go_of_streams();
    record(role);
    if (then)
        then();
    wait_for(folder + "/gate");
    _exit(0);
}

void start_kept_below()
{
    wait_for(folder + "/leave");
    start_role("kept-below");
}

// The clock tick, as /proc counts a process's start.
long long tick_now()
{
    timespec now;
    clock_gettime(CLOCK_BOOTTIME, &now);
    return (now.tv_sec * 1000000000LL + now.tv_nsec) / (1000000000LL / sysconf(_SC_CLK_TCK));
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: launch-with-children <folder> <program> [args...]\n");
        return 2;
    }
    folder = argv[1];
    if (fork() == 0) {
        let_go_of_streams();
        start_role("left");
        wait_for(folder + "/leave");
        _exit(0);
    }
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < limit && record_text().find("left ") == std::string::npos)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const long long left_started = tick_now();
    while (tick_now() <= left_started)
        std::this_thread::yield();
    start_role("kept", start_kept_below);
    execv(argv[2], argv + 2);
    std::perror("launch-with-children: exec");
    return 127;
}

// Linux side of the platform seam.
#include "platform.h"

#include <SDL3/SDL_stdinc.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cpuid.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

// Set once at start-up, before any other thread: whether children are
// contained, since when (in the clock ticks since boot that /proc gives a
// process's start in), and the children this process had before. The list
// is never destroyed: exit may run while another thread still reads it.
bool contained;
unsigned long long contained_since;
std::vector<pid_t> &earlier_children = *new std::vector<pid_t>;

std::atomic<bool> hangup;  // raised in a signal handler: must be lock-free
std::atomic<bool> quit_signal_came;
static_assert(std::atomic<bool>::is_always_lock_free);

struct ProcessEntry {
    pid_t pid;
    pid_t parent;
    char state;                // 'Z': ended, not yet reaped
    unsigned long long start;  // clock ticks since boot
};

// Every process /proc shows, from each one's stat line: "pid (name) state
// ppid ... starttime ...", where the name may hold blanks and parentheses.
std::vector<ProcessEntry> list_processes()
{
    std::vector<ProcessEntry> entries;
    DIR *proc = opendir("/proc");
    if (!proc)
        return entries;
    while (const dirent *item = readdir(proc)) {
        const pid_t pid = SDL_atoi(item->d_name);
        if (pid <= 0)
            continue;
        char path[64], line[512];
        SDL_snprintf(path, sizeof path, "/proc/%d/stat", pid);
        const int fd = open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;  // gone meanwhile
        const ssize_t length = read(fd, line, sizeof line - 1);
        close(fd);
        if (length <= 0)
            continue;
        line[length] = '\0';
        const char *after_name = SDL_strrchr(line, ')');
        // The state and the parent, then 17 fields up to the start time; a
        // start that can't be read counts as a late one, a job's.
        ProcessEntry entry = {pid, 0, 0, ULLONG_MAX};
        if (after_name && std::sscanf(after_name + 1,
                                      " %c %d %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %llu",
                                      &entry.state, &entry.parent, &entry.start) >= 2)
            entries.push_back(entry);
    }
    closedir(proc);
    return entries;
}

// The clock ticks since boot now, on the clock /proc counts starts by.
unsigned long long ticks_since_boot()
{
    timespec now;
    const long tick_rate = sysconf(_SC_CLK_TCK);
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0 || tick_rate <= 0)
        return 0;
    const unsigned long long nanoseconds = static_cast<unsigned long long>(now.tv_sec) * 1000000000ull + now.tv_nsec;
    return nanoseconds / (1000000000ull / static_cast<unsigned long long>(tick_rate));
}

bool is_earlier_child(pid_t pid)
{
    return std::find(earlier_children.begin(), earlier_children.end(), pid) != earlier_children.end();
}

// What no job started: a child this process had before it contained its
// children, and anything started before then, such as a daemon that such
// a child left, which came to this process when its parent ended. A job's
// programs all start later. (An earlier child's pid stays its own: it is
// never reaped here.)
bool started_elsewhere(const ProcessEntry &entry)
{
    return entry.start < contained_since || (entry.parent == getpid() && is_earlier_child(entry.pid));
}

// This process's children, from each thread's list (an orphan comes to any
// thread of its subreaper), or from every process's parent where the kernel
// keeps no such lists. Either may miss a child that comes meanwhile.
std::vector<pid_t> own_children()
{
    std::vector<pid_t> found;
    bool listed = false;
    if (DIR *tasks = opendir("/proc/self/task")) {
        while (const dirent *task = readdir(tasks)) {
            if (SDL_atoi(task->d_name) <= 0)
                continue;
            char path[64];
            SDL_snprintf(path, sizeof path, "/proc/self/task/%s/children", task->d_name);
            FILE *list = std::fopen(path, "re");
            if (!list)
                continue;
            listed = true;
            for (int pid; std::fscanf(list, "%d", &pid) == 1;)
                found.push_back(pid);
            std::fclose(list);
        }
        closedir(tasks);
    }
    if (!listed) {
        for (const ProcessEntry &entry : list_processes())
            if (entry.parent == getpid())
                found.push_back(entry.pid);
    }
    return found;
}

// This process's descendants, found by their parents; what started
// elsewhere is left out, and so is what that started.
std::vector<ProcessEntry> descendants()
{
    const std::vector<ProcessEntry> all = list_processes();
    std::unordered_map<pid_t, std::vector<const ProcessEntry *>> children;
    for (const ProcessEntry &entry : all)
        children[entry.parent].push_back(&entry);
    std::vector<ProcessEntry> found;
    std::vector<pid_t> parents = {getpid()};
    // A cycle could only come from a pid reused during the scan; the bound
    // stops the walk should one appear.
    while (!parents.empty() && found.size() <= all.size()) {
        const pid_t parent = parents.back();
        parents.pop_back();
        for (const ProcessEntry *child : children[parent]) {
            if (started_elsewhere(*child))
                continue;
            found.push_back(*child);
            parents.push_back(child->pid);
        }
    }
    return found;
}

bool signal_is_ignored(int sig)
{
    struct sigaction current;
    return sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

bool path_is_link(const char *path)
{
    // lstat resolves a link named with a trailing separator, so test the bare name.
    char bare[1024];
    SDL_strlcpy(bare, path, sizeof bare);
    for (size_t len = SDL_strlen(bare); len > 1 && bare[len - 1] == '/'; --len)
        bare[len - 1] = '\0';
    struct stat info;
    return lstat(bare, &info) == 0 && S_ISLNK(info.st_mode);
}

bool same_file(const char *a, const char *b)
{
    struct stat ia, ib;
    return stat(a, &ia) == 0 && stat(b, &ib) == 0 && ia.st_dev == ib.st_dev && ia.st_ino == ib.st_ino;
}

char separator_below(const char *) { return '/'; }

bool too_long_to_start(const char *) { return false; }

bool describe_program_end(int exit_code, char *out, size_t capacity)
{
    // SDL gives a signal's end as its number negated, and -255 for neither.
    const bool by_signal = exit_code < 0 && exit_code > -255;
    if (by_signal)
        SDL_snprintf(out, capacity, "ended by signal %d (%s)", -exit_code, strsignal(-exit_code));
    else
        SDL_snprintf(out, capacity, "exit code %d", exit_code);
    return by_signal;
}

bool cpu_has_sha_extensions()
{
    unsigned eax, ebx, ecx, edx;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || !(ecx & bit_SSE4_1) || !(ecx & bit_SSSE3))
        return false;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx))
        return false;
    return (ebx & bit_SHA) != 0;
}

void clear_read_only(const char *) {}
void make_replaceable(const char *) {}

void give_owner_folder_rights(const char *path)
{
    struct stat info;
    if (stat(path, &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & S_IRWXU) != S_IRWXU)
        chmod(path, (info.st_mode & 07777) | S_IRWXU);
}

bool find_system_program(const char *name, char *out, size_t capacity)
{
    std::string folders;
    if (const char *path = getenv("PATH")) {
        folders = path;
    } else {
        // What execvp searches without a PATH.
        folders.resize(confstr(_CS_PATH, nullptr, 0));
        confstr(_CS_PATH, folders.data(), folders.size());
        folders.resize(SDL_strlen(folders.c_str()));
    }
    for (size_t start = 0; start <= folders.size();) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        start = end + 1;
        // An empty or relative entry names a folder below the current one.
        if (folder.empty() || folder[0] != '/')
            continue;
        const std::string candidate = folder + (folder.back() == '/' ? "" : "/") + name;
        struct stat info;
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return SDL_strlcpy(out, candidate.c_str(), capacity) < capacity;
    }
    return false;
}

bool standard_error_is_file_or_pipe()
{
    struct stat info;
    return fstat(STDERR_FILENO, &info) == 0 && (S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode));
}

void write_standard_error_line(const char *prefix, const char *text)
{
    // One write, so that lines from two threads never mix in a pipe.
    iovec parts[] = {{const_cast<char *>(prefix), SDL_strlen(prefix)},
                     {const_cast<char *>(text), SDL_strlen(text)},
                     {const_cast<char *>("\n"), 1}};
    (void)writev(STDERR_FILENO, parts, 3);
}

LockResult lock_file(const char *path, LockHandle *lock, char *reason, size_t capacity)
{
    *lock = no_lock;
    // Close-on-exec: a child that inherited the descriptor (curl, a
    // compiler, the game) would hold the lock after the launcher ended.
    // flock, not fcntl: fcntl's locks belong to the process and vanish when
    // any descriptor of the file is closed.
    const int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        SDL_strlcpy(reason, strerror(errno), capacity);
        return LockResult::failed;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(fd);
        if (error == EWOULDBLOCK)
            return LockResult::held_elsewhere;
        SDL_strlcpy(reason, strerror(error), capacity);
        return LockResult::failed;
    }
    *lock = fd;
    return LockResult::taken;
}

void unlock_file(LockHandle lock)
{
    if (lock != no_lock)
        close(static_cast<int>(lock));
}

// A subreaper: a descendant whose parent ends is handed to this process,
// not to init, so the end still finds it (a linker driver's ld, an
// unpacker's decompressor).
void contain_child_processes()
{
    contained_since = ticks_since_boot();
    earlier_children = own_children();
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    contained = true;
}

// SDL starts a background child through a child of its own that ends at
// once: the game then goes to init, not here, and is nobody's to end.
void set_children_outlive_launcher(bool outlive)
{
    if (contained)
        prctl(PR_SET_CHILD_SUBREAPER, outlive ? 0 : 1);
}

void end_contained_children()
{
    if (!contained)
        return;
    // Kills and scans again until no descendant is left: a process may start
    // another between a scan and its kill, and a killed parent's children
    // come to this process, which reaps them (SDL has reaped the job's own).
    for (;;) {
        const std::vector<ProcessEntry> found = descendants();
        if (found.empty())
            return;
        for (const ProcessEntry &entry : found) {
            // A zombie leader may still have threads running: killed too.
            kill(entry.pid, SIGKILL);
            if (entry.state == 'Z' && entry.parent == getpid())
                waitpid(entry.pid, nullptr, WNOHANG);
        }
        usleep(1000);
    }
}

void reap_handed_children(const int64_t *owned, size_t count)
{
    if (!contained)
        return;
    for (const pid_t pid : own_children()) {
        // WNOHANG: a child still running is asked again at the next poll.
        if (std::find(owned, owned + count, pid) == owned + count && !is_earlier_child(pid))
            waitpid(pid, nullptr, WNOHANG);
    }
}

// atexit's handlers run before the destructors of the static objects made
// before start-up, which before_end may still use.
void call_before_exit(void (*before_end)()) { std::atexit(before_end); }

void quit_on_hangup()
{
    if (signal_is_ignored(SIGHUP))
        return;
    struct sigaction action = {};
    action.sa_handler = [](int) { hangup.store(true, std::memory_order_release); };
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGHUP, &action, nullptr);
}

bool hangup_received() { return hangup.exchange(false, std::memory_order_acq_rel); }

void end_after_quit_signals(void (*before_end)())
{
    sigset_t watched;
    sigemptyset(&watched);
    bool any = false;
    for (int sig : {SIGHUP, SIGINT, SIGTERM}) {
        if (!signal_is_ignored(sig)) {
            sigaddset(&watched, sig);
            any = true;
        }
    }
    if (!any)
        return;
    // Blocked here, and so in every thread started later, the signals wait
    // for the watching thread instead of ending the process on the spot.
    pthread_sigmask(SIG_BLOCK, &watched, nullptr);
    std::thread([watched, before_end] {
        int sig = 0;
        if (sigwait(&watched, &sig) != 0)
            return;
        quit_signal_came.store(true);
        before_end();
        sigset_t just_this;
        sigemptyset(&just_this);
        sigaddset(&just_this, sig);
        signal(sig, SIG_DFL);
        pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
        raise(sig);
        _exit(128 + sig);  // not reached: the signal ends the process
    }).detach();
}

void wait_for_quit_signal_end()
{
    while (quit_signal_came.load())
        pause();  // the watching thread ends the process
}

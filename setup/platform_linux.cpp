// Linux side of the platform seam.
#include "platform.h"

#include <SDL3/SDL_stdinc.h>

#include <cerrno>
#include <cpuid.h>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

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

char separator_below(const char *)
{
    return '/';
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

// Children here are not tied to the launcher's lifetime by the system.
void contain_child_processes() {}
void set_children_outlive_launcher(bool) {}

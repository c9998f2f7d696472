// Windows side of the platform seam. Paths arrive as UTF-8 and are widened
// here, at the system call, as SDL does for its own calls.
#include "platform.h"

#include <windows.h>
#include <intrin.h>

#include <initializer_list>

namespace {

constexpr int kWidePath = 1024;  // a PathBuffer never widens to more UTF-16 units than it has bytes

bool widen(const char *path, wchar_t (&out)[kWidePath])
{
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, out, kWidePath) > 0;
}

struct FileIdentity {
    DWORD volume;
    DWORD index_high;
    DWORD index_low;
};

// Opened without any access right, only to ask who the file is; folders need
// the backup-semantics flag to be opened at all.
bool identify(const char *path, FileIdentity *id)
{
    wchar_t wide[kWidePath];
    if (!widen(path, wide))
        return false;
    HANDLE file = CreateFileW(wide, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    if (known)
        *id = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return known;
}

// The job every child joins; null when this process is not in one of its own.
HANDLE children_job = nullptr;

bool set_job_limits(DWORD flags)
{
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = flags;
    return SetInformationJobObject(children_job, JobObjectExtendedLimitInformation, &limits, sizeof limits) != 0;
}

} // namespace

bool path_is_link(const char *path)
{
    // A symbolic link, a junction or any other reparse point: listing it would
    // list whatever it points at. A trailing separator would be resolved
    // through the link, so the bare name is tested (a drive root keeps its own).
    wchar_t wide[kWidePath];
    if (!widen(path, wide))
        return false;
    for (size_t len = wcslen(wide); len > 1 && (wide[len - 1] == L'/' || wide[len - 1] == L'\\') &&
                                    wide[len - 2] != L':';
         --len)
        wide[len - 1] = L'\0';
    const DWORD attributes = GetFileAttributesW(wide);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool same_file(const char *a, const char *b)
{
    // Names can't tell: separators, letter case, 8.3 names and links all
    // give one file many spellings. Its volume and index within it can.
    FileIdentity ia, ib;
    return identify(a, &ia) && identify(b, &ib) && ia.volume == ib.volume && ia.index_high == ib.index_high &&
           ia.index_low == ib.index_low;
}

bool cpu_has_sha_extensions()
{
    int regs[4];
    __cpuid(regs, 0);
    if (regs[0] < 7)
        return false;
    __cpuid(regs, 1);
    const bool ssse3 = (regs[2] & (1 << 9)) != 0, sse41 = (regs[2] & (1 << 19)) != 0;
    if (!ssse3 || !sse41)
        return false;
    __cpuidex(regs, 7, 0);
    return (regs[1] & (1 << 29)) != 0;  // EBX bit 29: SHA
}

void clear_read_only(const char *path)
{
    // A link's attribute is left alone: changing it could reach what it names.
    wchar_t wide[kWidePath];
    if (!widen(path, wide))
        return;
    const DWORD attributes = GetFileAttributesW(wide);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
        !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        SetFileAttributesW(wide, attributes & ~FILE_ATTRIBUTE_READONLY);
}

LockHandle lock_file(const char *path, bool *held_elsewhere)
{
    *held_elsewhere = false;
    wchar_t wide[kWidePath];
    if (!widen(path, wide))
        return no_lock;
    // No security attributes, so the handle is not inherited: a child holding
    // it (curl, a compiler, the game) would keep the lock after the launcher
    // ended. Every sharing mode, so that the lock and not the open decides.
    HANDLE file = CreateFileW(wide, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return no_lock;
    OVERLAPPED at_start = {};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at_start)) {
        *held_elsewhere = GetLastError() == ERROR_LOCK_VIOLATION;
        CloseHandle(file);
        return no_lock;
    }
    return reinterpret_cast<LockHandle>(file);
}

void unlock_file(LockHandle lock)
{
    // Closing the handle releases its lock.
    if (lock != no_lock)
        CloseHandle(reinterpret_cast<HANDLE>(lock));
}

void contain_child_processes()
{
    // Every child is started with handle inheritance on, so the streams this
    // process was given would reach each child as well: the game, running on
    // after this process has ended, would keep a pipe to this process's
    // caller open. A child that is to share them gets its own copy.
    for (DWORD stream : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        HANDLE handle = GetStdHandle(stream);
        if (handle && handle != INVALID_HANDLE_VALUE)
            SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
    }

    if (children_job)
        return;
    // Not inheritable (no security attributes): a child holding it would keep
    // the job, and with it the other children, alive.
    children_job = CreateJobObjectW(nullptr, nullptr);
    if (!children_job)
        return;
    // Joined by this process itself, so a child belongs to the job from its
    // first instruction on and its own children with it; the job's last
    // handle closes when this process ends, whichever way, and ends them all.
    if (!set_job_limits(JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE) ||
        !AssignProcessToJobObject(children_job, GetCurrentProcess())) {
        CloseHandle(children_job);
        children_job = nullptr;
    }
}

void set_children_outlive_launcher(bool outlive)
{
    if (children_job)
        set_job_limits(JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | (outlive ? JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK : 0));
}

// The job object ends the children when this process ends, however it ends.
void end_contained_children() {}
void end_after_quit_signals(void (*)()) {}
void wait_for_quit_signal_end() {}

// No SIGHUP here; a closed console ends the process, and the job the children.
void quit_on_hangup() {}
bool hangup_received()
{
    return false;
}

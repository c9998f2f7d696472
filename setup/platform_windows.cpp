// Windows side of the platform seam. Paths arrive as UTF-8 and are widened
// here, at the system call, as SDL does for its own calls.
#include "platform.h"

#include <SDL3/SDL_stdinc.h>

// windows.h first: the other Windows headers build on it.
#include <windows.h>

#include <intrin.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

namespace {

constexpr int kWidePath = 1024;  // a PathBuffer never widens to more UTF-16 units than it has bytes

bool widen(const char *path, wchar_t (&out)[kWidePath])
{
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, out, kWidePath) > 0;
}

// A file's identity: the 128-bit id with its volume's 64-bit serial number
// where the volume gives them, else the 64-bit index with the 32-bit serial
// number. One volume gives the same kind for every file on it.
struct FileIdentity {
    bool is_128_bit;
    ULONGLONG volume;
    unsigned char id[16];
};

bool operator==(const FileIdentity &a, const FileIdentity &b)
{
    return a.is_128_bit == b.is_128_bit && a.volume == b.volume && memcmp(a.id, b.id, sizeof a.id) == 0;
}

// Opened without any access right, only to ask about the entry; folders
// need the backup-semantics flag to be opened at all.
HANDLE open_to_ask(const wchar_t *path, DWORD flags)
{
    return CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

bool identify(const char *path, FileIdentity *id)
{
    wchar_t wide[kWidePath];
    if (!widen(path, wide))
        return false;
    HANDLE file = open_to_ask(wide, 0);  // a link is followed: the file is what it names
    if (file == INVALID_HANDLE_VALUE)
        return false;
    FILE_ID_INFO long_id;
    BY_HANDLE_FILE_INFORMATION narrow;
    bool known = true;
    *id = {};
    // ReFS's 64-bit index is not unique; its 128-bit id is. Volumes that
    // have no such id (FAT, older systems) refuse the question.
    if (GetFileInformationByHandleEx(file, FileIdInfo, &long_id, sizeof long_id)) {
        id->is_128_bit = true;
        id->volume = long_id.VolumeSerialNumber;
        memcpy(id->id, long_id.FileId.Identifier, sizeof id->id);
    } else if (GetFileInformationByHandle(file, &narrow)) {
        id->volume = narrow.dwVolumeSerialNumber;
        const ULONGLONG index = (ULONGLONG{narrow.nFileIndexHigh} << 32) | narrow.nFileIndexLow;
        memcpy(id->id, &index, sizeof index);
    } else {
        known = false;
    }
    CloseHandle(file);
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

// The system's text for error into reason, without the line end and full
// stop it comes with, as details are shown.
LockResult lock_failed(DWORD error, char *reason, size_t capacity)
{
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                        reason, static_cast<DWORD>(capacity), nullptr);
    if (length == 0)
        snprintf(reason, capacity, "error %lu", static_cast<unsigned long>(error));
    for (size_t end = strlen(reason); end > 0 && strchr(".\r\n ", reason[end - 1]); --end)
        reason[end - 1] = '\0';
    return LockResult::failed;
}

}  // namespace

bool path_is_link(const char *path)
{
    // A symbolic link or a junction: listing it would list whatever it points
    // at. A trailing separator would be resolved through the link, so the
    // bare name is tested (a drive root keeps its own).
    wchar_t wide[kWidePath];
    if (!widen(path, wide))
        return false;
    for (size_t len = wcslen(wide);
         len > 1 && (wide[len - 1] == L'/' || wide[len - 1] == L'\\') && wide[len - 2] != L':'; --len)
        wide[len - 1] = L'\0';
    const DWORD attributes = GetFileAttributesW(wide);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    // The tag of the reparse point itself, not of what it names. One that
    // can't be read counts as a link: descending it could reach outside.
    HANDLE entry = open_to_ask(wide, FILE_FLAG_OPEN_REPARSE_POINT);
    if (entry == INVALID_HANDLE_VALUE)
        return true;
    FILE_ATTRIBUTE_TAG_INFO info;
    const bool known = GetFileInformationByHandleEx(entry, FileAttributeTagInfo, &info, sizeof info) != 0;
    CloseHandle(entry);
    return !known || reparse_tag_is_link(info.ReparseTag);
}

bool reparse_tag_is_link(uint32_t tag)
{
    // Windows marks every tag whose reparse point stands for another named
    // entry (symbolic links, junctions, ...) as a name surrogate. No reparse
    // point has the tag 0; Wine shows its links, made on the Linux side, so.
    return tag == 0 || IsReparseTagNameSurrogate(tag);
}

bool same_file(const char *a, const char *b)
{
    // Names can't tell: separators, letter case, 8.3 names and links all
    // give one file many spellings. Its volume and id within it can.
    FileIdentity ia, ib;
    return identify(a, &ia) && identify(b, &ib) && ia == ib;
}

char separator_below(const char *folder) { return SDL_strncmp(folder, "\\\\?\\", 4) == 0 ? '\\' : '/'; }

bool too_long_to_start(const char *program)
{
    wchar_t wide[kWidePath];
    if (!widen(program, wide))
        return false;  // the start itself says what is wrong with it
    // Made whole against the current folder, as the start takes it; the
    // length asked for counts the terminating null.
    const DWORD needed = GetFullPathNameW(wide, 0, nullptr, nullptr);
    if (needed == 0)
        return false;
    size_t counted = needed - 1;
    if (wcsncmp(wide, L"\\\\?\\UNC\\", 8) == 0)
        counted -= 6;  // \\?\UNC\server is \\server
    else if (wcsncmp(wide, L"\\\\?\\", 4) == 0)
        counted -= 4;
    return counted >= MAX_PATH;
}

bool describe_program_end(int exit_code, char *out, size_t capacity)
{
    const DWORD code = static_cast<DWORD>(exit_code);
    if (code >= 0xC0000000u)
        snprintf(out, capacity, "exit code 0x%08lX", static_cast<unsigned long>(code));
    else
        snprintf(out, capacity, "exit code %d", exit_code);
    return false;
}

bool cpu_has_sha_extensions()
{
    // The feature bits are cpuid.h's, which mingw's intrin.h brings in.
    int regs[4];  // EAX, EBX, ECX, EDX
    __cpuid(regs, 0);
    if (regs[0] < 7)
        return false;
    __cpuid(regs, 1);
    if (!(regs[2] & bit_SSSE3) || !(regs[2] & bit_SSE4_1))
        return false;
    __cpuidex(regs, 7, 0);
    return (regs[1] & bit_SHA) != 0;
}

namespace {

// A link's attributes are left alone: changing them could reach what it names.
void clear_attributes(const char *path, DWORD cleared)
{
    wchar_t wide[kWidePath];
    if (!widen(path, wide))
        return;
    const DWORD attributes = GetFileAttributesW(wide);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & cleared) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        SetFileAttributesW(wide, attributes & ~cleared);
}

}  // namespace

void clear_read_only(const char *path) { clear_attributes(path, FILE_ATTRIBUTE_READONLY); }

void make_replaceable(const char *path)
{
    clear_attributes(path, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
}

// A folder's read-only attribute stops neither its listing nor changes
// inside it; tar sets no access rights of its own on what it unpacks.
void give_owner_folder_rights(const char *) {}

namespace {

// A drive path (C:\...) or a UNC or \\?\ path: what names the same folder
// from any current folder.
bool is_absolute_folder(const std::wstring &folder)
{
    const wchar_t letter = folder.empty() ? L'\0' : static_cast<wchar_t>(folder[0] | 0x20);
    const bool drive = folder.size() >= 3 && letter >= L'a' && letter <= L'z' && folder[1] == L':' &&
                       (folder[2] == L'\\' || folder[2] == L'/');
    return drive || folder.rfind(L"\\\\", 0) == 0;
}

// name.exe in folder, as UTF-8 into out; false when it is no file there or doesn't fit.
bool program_in(std::wstring folder, const std::wstring &file, char *out, size_t capacity)
{
    if (folder.back() != L'\\' && folder.back() != L'/')
        folder += L'\\';
    const std::wstring candidate = folder + file;
    const DWORD attributes = GetFileAttributesW(candidate.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    return WideCharToMultiByte(CP_UTF8, 0, candidate.c_str(), -1, out, static_cast<int>(capacity), nullptr, nullptr) >
           0;
}

}  // namespace

bool find_system_program(const char *name, char *out, size_t capacity)
{
    // CreateProcess would look a bare name up in the launcher's own folder
    // and the current folder before the system folder: a curl.exe planted
    // in either would run. The system folder first, then PATH's absolute
    // folders, as the system's own programs are meant to be found.
    wchar_t wide_name[kWidePath];
    if (!widen(name, wide_name))
        return false;
    const std::wstring file = std::wstring(wide_name) + L".exe";
    wchar_t system[MAX_PATH];
    const UINT system_length = GetSystemDirectoryW(system, MAX_PATH);
    if (system_length > 0 && system_length < MAX_PATH && program_in(system, file, out, capacity))
        return true;
    std::wstring path(32767, L'\0');  // the longest value a variable can hold
    const DWORD path_length = GetEnvironmentVariableW(L"PATH", path.data(), static_cast<DWORD>(path.size()));
    path.resize(path_length < path.size() ? path_length : 0);
    for (size_t start = 0; start < path.size();) {
        size_t end = path.find(L';', start);
        if (end == std::wstring::npos)
            end = path.size();
        std::wstring folder = path.substr(start, end - start);
        start = end + 1;
        if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"')
            folder = folder.substr(1, folder.size() - 2);
        if (is_absolute_folder(folder) && program_in(folder, file, out, capacity))
            return true;
    }
    return false;
}

bool standard_error_is_file_or_pipe()
{
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    if (!handle || handle == INVALID_HANDLE_VALUE)
        return false;
    const DWORD type = GetFileType(handle);
    return type == FILE_TYPE_DISK || type == FILE_TYPE_PIPE;
}

void write_standard_error_line(const char *prefix, const char *text)
{
    char *line = nullptr;
    const int length = SDL_asprintf(&line, "%s%s\r\n", prefix, text);
    if (length > 0) {
        DWORD written;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(length), &written, nullptr);
    }
    SDL_free(line);
}

LockResult lock_file(const char *path, LockHandle *lock, char *reason, size_t capacity)
{
    *lock = no_lock;
    wchar_t wide[kWidePath];
    if (!widen(path, wide))
        return lock_failed(ERROR_INVALID_NAME, reason, capacity);
    // No security attributes, so the handle is not inherited: a child holding
    // it (curl, a compiler, the game) would keep the lock after the launcher
    // ended. Every sharing mode, so that the lock and not the open decides.
    HANDLE file =
        CreateFileW(wide, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return lock_failed(GetLastError(), reason, capacity);
    OVERLAPPED at_start = {};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at_start)) {
        const DWORD error = GetLastError();
        CloseHandle(file);
        if (error == ERROR_LOCK_VIOLATION)
            return LockResult::held_elsewhere;
        return lock_failed(error, reason, capacity);
    }
    *lock = reinterpret_cast<LockHandle>(file);
    return LockResult::taken;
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
void reap_handed_children(const int64_t *, size_t) {}
void call_before_exit(void (*)()) {}
void end_after_quit_signals(void (*)()) {}
void wait_for_quit_signal_end() {}

// No SIGHUP here; a closed console ends the process, and the job the children.
void quit_on_hangup() {}
bool hangup_received() { return false; }

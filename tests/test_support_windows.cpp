// Windows side of the test helpers: temporary folders in the system's
// temporary folder, the process's own PATH, and processes found by their
// command lines.
#include "test_support.h"

// windows.h first: the other Windows headers build on it.
#include <windows.h>

#include <tlhelp32.h>
#include <winternl.h>

#include <SDL3/SDL.h>

#include <filesystem>
#include <map>

#include "utf8_path.h"

namespace fs = std::filesystem;

namespace {

std::wstring widen(const std::string &text)
{
    std::wstring wide(text.size() + 1, L'\0');
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
    wide.resize(length > 0 ? length - 1 : 0);
    return wide;
}

std::string narrow(const std::wstring &wide)
{
    std::string text(wide.size() * 3 + 1, '\0');
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, text.data(), static_cast<int>(text.size()), nullptr, nullptr);
    text.resize(length > 0 ? length - 1 : 0);
    return text;
}

// The command line of another process, as UTF-8, read from its process
// parameters (Wine knows no query that returns it directly); empty when it
// can't be read (a process that has ended meanwhile, or one of the system's).
std::string command_line_of(DWORD pid)
{
    using QueryInformation = NTSTATUS(NTAPI *)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
    static const auto query = reinterpret_cast<QueryInformation>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
    if (!process)
        return "";
    std::wstring line;
    PROCESS_BASIC_INFORMATION basic;
    PEB peb;
    RTL_USER_PROCESS_PARAMETERS parameters;
    ULONG length = 0;
    SIZE_T got = 0;
    if (query && query(process, ProcessBasicInformation, &basic, sizeof basic, &length) >= 0 &&
        ReadProcessMemory(process, basic.PebBaseAddress, &peb, sizeof peb, &got) &&
        ReadProcessMemory(process, peb.ProcessParameters, &parameters, sizeof parameters, &got)) {
        line.resize(parameters.CommandLine.Length / sizeof(wchar_t));
        if (!ReadProcessMemory(process, parameters.CommandLine.Buffer, line.data(), parameters.CommandLine.Length,
                               &got))
            line.clear();
    }
    CloseHandle(process);
    return narrow(line);
}

}  // namespace

TempDir::TempDir()
{
    // The system's temporary folder, so every test path is a Windows path:
    // a drive letter and '\' separators, joined with '/' by the tests.
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100 && path.empty(); ++attempt) {
        const fs::path candidate = base / ("rallox-test-" + std::to_string(SDL_rand_bits()));
        std::error_code error;
        if (fs::create_directory(candidate, error))
            path = utf8_text(candidate);
    }
}

ScopedSearchPath::ScopedSearchPath(const std::string &path)
{
    // CreateProcess looks a bare program name up in the process's own PATH.
    wchar_t old[32768];
    const DWORD length = GetEnvironmentVariableW(L"PATH", old, sizeof old / sizeof old[0]);
    if (length > 0 && length < sizeof old / sizeof old[0])
        saved = narrow(old);
    SetEnvironmentVariableW(L"PATH", widen(path).c_str());
}

ScopedSearchPath::~ScopedSearchPath() { SetEnvironmentVariableW(L"PATH", saved ? widen(*saved).c_str() : nullptr); }

std::string ScopedSearchPath::with_first(const std::string &folder)
{
    wchar_t rest[32768];
    const DWORD length = GetEnvironmentVariableW(L"PATH", rest, sizeof rest / sizeof rest[0]);
    return folder + ";" + (length > 0 && length < sizeof rest / sizeof rest[0] ? narrow(rest) : "");
}

std::vector<int> processes_mentioning(const std::string &text)
{
    std::vector<int> pids;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return pids;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (bool more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == GetCurrentProcessId())
            continue;
        if (command_line_of(entry.th32ProcessID).find(text) != std::string::npos)
            pids.push_back(static_cast<int>(entry.th32ProcessID));
    }
    CloseHandle(snapshot);
    return pids;
}

bool kill_processes_mentioning(const std::string &text)
{
    const std::vector<int> pids = processes_mentioning(text);
    for (int pid : pids) {
        if (HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid))) {
            TerminateProcess(process, 1);
            CloseHandle(process);
        }
    }
    return pids.empty();
}

std::string this_program()
{
    wchar_t self[32768];
    const DWORD length = GetModuleFileNameW(nullptr, self, sizeof self / sizeof self[0]);
    return narrow(std::wstring(self, length));
}

bool ran_without_root_rights_in_child()
{
    // Wine checks a file's permissions as the account that runs it; the
    // cases that need another account are left out of the Windows build, or
    // run again by CTest without root's rights (tests/CMakeLists.txt).
    return false;
}

bool make_unreadable(const std::string &) { return false; }

namespace {

std::map<std::string, HANDLE> kept_from_removal;

}  // namespace

void keep_from_removal(const std::string &path)
{
    // Open without delete sharing, the file can't be removed until it is closed.
    kept_from_removal[path] = CreateFileW(widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

void allow_removal(const std::string &path)
{
    const auto kept = kept_from_removal.find(path);
    if (kept == kept_from_removal.end())
        return;
    if (kept->second != INVALID_HANDLE_VALUE)
        CloseHandle(kept->second);
    kept_from_removal.erase(kept);
}

// Windows permissions are no test's to set here.
bool give_folder_away(const std::string &) { return false; }
void take_back_folder(const std::string &) {}

bool make_file_link(const std::string &, const std::string &)
{
    // Neither Wine nor mingw's std::filesystem makes symbolic links; the
    // Windows tests walk links made on the Linux side instead.
    return false;
}

const int killed_exit_code = 1;

std::string program_file(const std::string &name) { return name + ".exe"; }

std::string listed_below(const std::string &root, const std::string &relative)
{
    // A folder listing walked into joins with '\'.
    std::string path = root;
    for (char c : "/" + relative)
        path += c == '/' ? '\\' : c;
    return path;
}

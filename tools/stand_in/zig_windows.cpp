// Stand-in for the toolchain driver on Windows, where no C compiler runs
// here: "cc" checks the unit as far as the tests need and writes a stand-in
// object; "c++" checks that every object and archive it is given exists and
// writes the built game by copying standin-game.exe, a cross-built game that
// records its start, from its own folder.
//
// What makes a unit fail: an "#error" line in it or in a header it includes
// with quotes (looked up beside it, then in the -I folders), or a knob (see
// zig_knobs.h). What makes the link fail: a missing object or archive, or an
// object this stand-in did not write. RALLOX_STANDIN_ZIG_LOG as on Linux.
// RALLOX_STANDIN_ZIG_HELD names a file to which every "cc" appends its
// process id, and so does a child it starts first (as a real driver starts
// the compiler proper), before both wait (at most 120 s) for
// RALLOX_STANDIN_ZIG_GATE, so that a test can watch compilers, and their
// children, that are still running.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "../utf8_path.h"
#include "zig_knobs.h"

namespace fs = std::filesystem;

namespace {

const char kObjectMark[] = "stand-in object\n";

std::wstring own_path()
{
    wchar_t module[32768];
    const DWORD length = GetModuleFileNameW(nullptr, module, sizeof module / sizeof module[0]);
    return std::wstring(module, length);
}

// The child that a held "cc" starts: "zig held-child". Not waited for.
void start_held_child()
{
    const std::wstring program = own_path();
    std::wstring command_line = L"\"" + program + L"\" held-child";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child = {};
    if (CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &child)) {
        CloseHandle(child.hThread);
        CloseHandle(child.hProcess);
    }
}

void hold_if_asked(bool with_child)
{
    const char *held = std::getenv("RALLOX_STANDIN_ZIG_HELD");
    if (!held || !*held)
        return;
    if (with_child)
        start_held_child();
    append_line(held, std::to_string(GetCurrentProcessId()) + "\n");
    wait_for_file(std::getenv("RALLOX_STANDIN_ZIG_GATE"), std::chrono::seconds(120));
}

int fail(const std::string &message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
}

// Finds the first "#error" in file or, depth first, in the quoted includes it
// names; writes a compiler-style message to message.
bool find_error(const fs::path &file, const std::vector<fs::path> &include_dirs, std::set<fs::path> &seen,
                std::string &message)
{
    if (!seen.insert(file).second)
        return false;
    std::ifstream in(file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const size_t hash = line.find_first_not_of(" \t");
        if (hash == std::string::npos || line[hash] != '#')
            continue;
        const size_t word = line.find_first_not_of(" \t", hash + 1);
        if (word == std::string::npos)
            continue;
        if (line.compare(word, 5, "error") == 0) {
            const size_t text = line.find_first_not_of(" \t", word + 5);
            message = utf8_text(file) + ":" + std::to_string(number) + ":" + std::to_string(hash + 2) +
                      ": error: " + (text == std::string::npos ? "" : line.substr(text));
            return true;
        }
        if (line.compare(word, 7, "include") != 0)
            continue;
        const size_t open = line.find('"', word + 7);
        const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
        if (close == std::string::npos)
            continue;
        const fs::path name = utf8_path(line.substr(open + 1, close - open - 1));
        std::vector<fs::path> places = {file.parent_path()};
        places.insert(places.end(), include_dirs.begin(), include_dirs.end());
        for (const fs::path &place : places) {
            std::error_code ignored;
            if (fs::is_regular_file(place / name, ignored)) {
                if (find_error(place / name, include_dirs, seen, message))
                    return true;
                break;
            }
        }
    }
    return false;
}

int compile(int argc, char **argv)
{
    std::string source, object;
    std::vector<fs::path> include_dirs;
    for (int i = 2; i + 1 < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-c")
            source = argv[++i];
        else if (arg == "-o")
            object = argv[++i];
        else if (arg == "-I")
            include_dirs.push_back(utf8_path(argv[++i]));
    }
    if (source.empty() || object.empty())
        return fail("zig: error: cc needs -c SOURCE and -o OBJECT here");
    hold_if_asked(true);
    apply_source_knobs(source.c_str());

    std::error_code ignored;
    if (!fs::is_regular_file(utf8_path(source), ignored))
        return fail("zig: error: unable to open '" + source + "': FileNotFound");
    std::set<fs::path> seen;
    std::string message;
    if (find_error(utf8_path(source), include_dirs, seen, message))
        return fail(message + "\n1 error generated.");

    std::ofstream out(utf8_path(object), std::ios::binary | std::ios::trunc);
    out << kObjectMark << source << '\n';
    out.close();
    return out ? 0 : fail("zig: error: unable to write '" + object + "'");
}

bool is_stand_in_object(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::string head(sizeof kObjectMark - 1, '\0');
    return in.read(head.data(), static_cast<std::streamsize>(head.size())) && head == kObjectMark;
}

std::wstring own_folder() { return fs::path(own_path()).parent_path().wstring(); }

int link(int argc, char **argv)
{
    std::string output;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-o" && i + 1 < argc) {
            output = argv[++i];
            continue;
        }
        std::error_code ignored;
        const bool object = ends_with(arg, ".o"), archive = arg[0] != '-' && ends_with(arg, ".a");
        if ((object || archive) && !fs::is_regular_file(utf8_path(arg), ignored))
            return fail("ld.lld: error: cannot open " + arg + ": No such file or directory");
        if (object && !is_stand_in_object(utf8_path(arg)))
            return fail("ld.lld: error: " + arg + ": unknown file type");
    }
    if (output.empty())
        return fail("zig: error: c++ needs -o OUTPUT here");
    // Replacing an earlier build, as a linker does.
    const std::wstring game = own_folder() + L"\\standin-game.exe";
    if (!CopyFileW(game.c_str(), utf8_path(output).c_str(), FALSE))
        return fail("ld.lld: error: cannot write " + output + ": error " + std::to_string(GetLastError()));
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "held-child") == 0) {
        hold_if_asked(false);
        return 0;
    }
    log_command_line(argc, argv);
    if (argc < 2 || (std::strcmp(argv[1], "cc") != 0 && std::strcmp(argv[1], "c++") != 0))
        return fail("zig: only 'cc' and 'c++' are known here");
    touch_caches();
    if (std::strcmp(argv[1], "c++") == 0) {
        hold_link_at_gate(argc, argv);
        apply_link_knob(argc, argv);
    }
    return std::strcmp(argv[1], "cc") == 0 ? compile(argc, argv) : link(argc, argv);
}

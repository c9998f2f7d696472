// Fan-pack registration over arbitrary existing mods.txt and options.txt.
// Input: a first byte whose bit 0 says that mods.txt exists and bit 1 that
// options.txt exists, then mods.txt, options.txt and the mods folder
// (empty: <user_dir>/mods; cut to 1023 bytes), separated by 0x1E bytes.
// Rules: both files are only appended to; mods.txt gets the header only
// when it was missing, a line feed only to end a last line, and each wanted
// line only when the text did not hold it; afterwards each wanted line is
// present and what was appended starts a line; a second registration
// changes nothing.
#include <SDL3/SDL.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "fan_pack_registration.h"
#include "fuzz_support.h"
#include "roots.h"
#include "status.h"

namespace {

const std::string header = "# RALLOX: folders of fan cars and maps, one per line\n";
const std::string mods_switch = "\nmods = on\n";

// A line as the 1200-byte buffer holds it.
std::string wanted_line(const char *kind, const std::string &mods_dir, const char *folder)
{
    return (std::string(kind) + " " + mods_dir + "/" + folder + "\n").substr(0, 1199);
}

// The presence test searches the whole file, NUL bytes included.
bool holds(const std::string &text, const std::string &line) { return text.find(line) != std::string::npos; }

struct Files {
    bool has_mods, has_options;
    std::string mods, options;
};

Files read_files(const std::string &mods_path, const std::string &options_path)
{
    Files files;
    files.has_mods = read_bytes(mods_path, &files.mods);
    files.has_options = read_bytes(options_path, &files.options);
    return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    SDL_strlcpy(user_dir, scratch_dir().c_str(), sizeof user_dir);
    const std::vector<std::string> parts = split_input(data + 1, size - 1, 3);
    const bool had_mods = data[0] & 1, had_options = data[0] & 2;
    const std::string mods_path = scratch_dir() + "/mods.txt";
    const std::string options_path = scratch_dir() + "/options.txt";
    std::filesystem::remove(mods_path);
    std::filesystem::remove(options_path);
    if (had_mods)
        write_bytes(mods_path, parts[0]);
    if (had_options)
        write_bytes(options_path, parts[1]);
    const std::string old_mods = had_mods ? parts[0] : "";
    const std::string old_options = had_options ? parts[1] : "";
    // The caller's mods folder is a PathBuffer: at most 1023 bytes.
    std::string mods_dir = parts[2].substr(0, parts[2].find('\0')).substr(0, 1023);
    if (mods_dir.empty())
        mods_dir = scratch_dir() + "/mods";

    register_fan_pack(mods_dir.c_str());
    const Files after = read_files(mods_path, options_path);

    const std::string cars = wanted_line("cars", mods_dir, "Cars");
    const std::string maps = wanted_line("maps", mods_dir, "Maps");
    std::string pending;
    if (!had_mods || !holds(old_mods, cars))
        pending += cars;
    if (!had_mods || !holds(old_mods, maps))
        pending += maps;
    std::string expected_mods = had_mods ? "" : header;
    if (!pending.empty() && !old_mods.empty() && old_mods.back() != '\n')
        expected_mods += "\n";
    expected_mods += pending;

    FUZZ_RULE(after.has_mods && after.mods.compare(0, old_mods.size(), old_mods) == 0, "mods.txt is only appended to");
    const std::string appended = after.mods.substr(old_mods.size());
    FUZZ_RULE(appended == expected_mods,
              "mods.txt gets the header when missing, a line feed to end its last line, and each line it lacks");
    FUZZ_RULE(after.mods.find(cars) != std::string::npos && after.mods.find(maps) != std::string::npos,
              "afterwards mods.txt holds both lines");
    FUZZ_RULE(appended.empty() || old_mods.empty() || old_mods.back() == '\n' || appended[0] == '\n',
              "what is appended to mods.txt starts a line");

    FUZZ_RULE(after.has_options && after.options.compare(0, old_options.size(), old_options) == 0,
              "options.txt is only appended to");
    const bool switched_on = had_options && holds(old_options, "\nmods = on");
    FUZZ_RULE(after.options.substr(old_options.size()) == (switched_on ? "" : mods_switch),
              "options.txt gets \"\\nmods = on\\n\" exactly when it does not hold \"\\nmods = on\"");
    FUZZ_RULE(after.options.find("\nmods = on") != std::string::npos, "afterwards mods are switched on");

    FUZZ_RULE(status.progress == 1.0 && std::strcmp(status.title, "Fan cars and maps added") == 0 &&
                  std::strcmp(status.detail, "they show up in the game's car and map lists") == 0,
              "registration ends at progress 1 with its final status");

    register_fan_pack(mods_dir.c_str());
    const Files again = read_files(mods_path, options_path);
    FUZZ_RULE(again.mods == after.mods && again.options == after.options, "a second registration changes nothing");
    return 0;
}

#include "build_stage_support.h"

#include <SDL3/SDL.h>

#include <filesystem>
#include <sstream>

#include "roots.h"
#include "status.h"

// zig_log_env is built from zig_log, so zig_log must stay declared before it in the struct.
BuildFolders::BuildFolders()
    : bundle(tmp / "bundle"), user(tmp / "user"), zig_log(tmp / "zig.log"),
      zig_log_env("RALLOX_STANDIN_ZIG_LOG", zig_log)
{
    std::filesystem::copy(STAND_IN_BUNDLE, bundle, std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(gen());
    std::filesystem::create_directories(obj());
    std::filesystem::create_directories(user + "/bin");
    SDL_strlcpy(bundle_dir, bundle.c_str(), sizeof bundle_dir);
    SDL_strlcpy(user_dir, user.c_str(), sizeof user_dir);
    set_status("", "");
    set_progress(-1.0);
}

std::vector<std::vector<std::string>> zig_calls(const BuildFolders &folders)
{
    std::vector<std::vector<std::string>> calls;
    // No log means no compiler was started, so the list is empty.
    if (!exists(folders.zig_log))
        return calls;
    std::istringstream lines(read_file(folders.zig_log));
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> args;
        std::istringstream fields(line);
        std::string field;
        // One log line is one call, with its arguments separated by tabs: "zig.exe\tcc\t-c" gives
        // {"zig.exe", "cc", "-c"}.
        while (std::getline(fields, field, '\t'))
            args.push_back(field);
        calls.push_back(args);
    }
    return calls;
}

std::string unit_source(const std::vector<std::string> &knobs, const std::string &code)
{
    std::string text;
    for (const std::string &knob : knobs)
        text += "// stand-in zig: " + knob + "\n";
    return text + code;
}

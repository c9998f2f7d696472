#include "headless_scene.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "game_copy_fixture.h"

namespace fs = std::filesystem;

const char *const kVersion = "RALLOX 1.0 test";

namespace {

// A small build: three units keep each run to a second or two.
const char kSmallBuild[] = "UNITS = 3\nFUNCS_PER_UNIT = 4\nSTATEMENTS_PER_FUNC = 4\n";

}  // namespace

Scene::Scene()
{
    fs::copy(STAND_IN_BUNDLE, bundle, fs::copy_options::recursive);
    write_file(bundle + "/VERSION", std::string(kVersion) + "\r\nsecond line\n");
    write_file(bundle + "/builds/gog_1_0.py", kSmallBuild);
    fs::copy_file(TOOL_FAKE_INNOEXTRACT, bundle + "/innoextract.exe");
    make_game_copy({"--out", store + "/RALLOX/app", "--files", "40", "--manifest", manifest_path(bundle), "--installer",
                    tmp / "setup_rallox.exe", "--exe-depth", "2"});
    write_file(bundle + "/FUNCS_SHA256", translation_digest() + "\n");
}

std::string Scene::translation_digest()
{
    const std::string out = tmp / "reference-translation";
    fs::create_directories(out);
    RunResult r =
        run_program({bundle + "/translate.exe", store + "/RALLOX/app/Game.exe", bundle + "/builds/gog_1_0.py", out});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    return sha256_hex(read_file(out + "/funcs.h"));
}

RunResult Scene::launch(const std::vector<std::string> &options)
{
    std::vector<std::string> args = {LAUNCHER_PATH};
    args.insert(args.end(), options.begin(), options.end());
    return run_program(args, environment());
}

std::map<std::string, std::string> Scene::environment() const
{
    return {{"RALLOX_BUNDLE", bundle}, {"RALLOX_USER", user}, {"RALLOX_STANDIN_GAME_LOG", game_log},
            {"RALLOX_JOBS", "4"},      {"DISPLAY", ""},       {"SDL_VIDEODRIVER", ""}};
}

// The game starts in the background: wait until it has written a whole
// line (the file appears before its line does). A launcher that has ended
// has already started any game it starts, and that game writes its line
// before it ends: so none is coming once no process runs from the user
// folder.
std::string Scene::game_lines(bool expect_some) const
{
    if (!expect_some) {
        wait_until([&] { return processes_mentioning(user).empty(); }, 60000);
        const std::string lines = read_file(game_log);
        return lines == "<missing>" ? "" : lines;
    }
    std::string lines;
    const bool whole = wait_until(
        [&] {
            lines = read_file(game_log);
            return lines != "<missing>" && !lines.empty() && lines.back() == '\n';
        },
        60000);
    return whole ? lines : "";
}

std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();  // SDL_Log ends its lines with CR LF on Windows
        lines.push_back(line);
    }
    return lines;
}

// A whole line: SDL_Log adds nothing to it but its line end, and the
// compile counter must stand alone, without the title before it.
bool has_line(const std::string &output, const std::string &wanted)
{
    for (const std::string &line : lines_of(output))
        if (line == wanted)
            return true;
    return false;
}

std::string last_line(const std::string &output)
{
    auto lines = lines_of(output);
    return lines.empty() ? "" : lines.back();
}

void expect_failure(const RunResult &r, const Scene &s, const std::string &title_and_detail_prefix)
{
    EXPECT_EQ(r.exit_code, 1) << r.output;
    const size_t record = r.output.rfind("setup failed: ");
    ASSERT_NE(record, std::string::npos) << r.output;
    EXPECT_TRUE(record == 0 || r.output[record - 1] == '\n');
    EXPECT_EQ(r.output.compare(record, 14 + title_and_detail_prefix.size(), "setup failed: " + title_and_detail_prefix),
              0)
        << r.output;
    EXPECT_EQ(s.game_lines(false), "");
}

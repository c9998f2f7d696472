// The fan-pack job against real curl and tar, with archives served by a
// loopback HTTP server that each test starts for itself.
#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "fan_pack.h"
#include "fan_pack_registration.h"
#include "job_children.h"
#include "plain_tree.h"
#include "platform.h"
#include "process_runner.h"
#include "process_start.h"
#include "recorded_args.h"
#include "sha256.h"
#include "status.h"
#include "test_support.h"

namespace {

// A loopback server over one folder; it picks a free port itself and
// reports it, so tests running in parallel never race for a port.
struct HttpServer {
    SDL_Process *process = nullptr;
    std::string base;  ///< "http://127.0.0.1:PORT"

    explicit HttpServer(const std::string &folder)
    {
        const std::string script = std::string(SOURCE_DIR) + "/tests/fan_pack_server.py";
        const char *args[] = {"/usr/bin/python3", script.c_str(), folder.c_str(), nullptr};
        process = start_process(args, {.capture_output = true});
        if (!process)
            return;
        // The port line comes once the socket listens: from then on it answers.
        SDL_IOStream *out = SDL_GetProcessOutput(process);
        std::string port;
        wait_until(
            [&] {
                for (char c; SDL_ReadIO(out, &c, 1) == 1; port += c)
                    if (c == '\n')
                        return true;
                return SDL_GetIOStatus(out) != SDL_IO_STATUS_NOT_READY;
            },
            60000);
        if (!port.empty())
            base = "http://127.0.0.1:" + port;
    }

    ~HttpServer()
    {
        if (!process)
            return;
        SDL_KillProcess(process, true);
        SDL_WaitProcess(process, true, nullptr);
        SDL_DestroyProcess(process);
    }
};

/// The path the job runs name from: the system's own program.
std::string system_program(const char *name)
{
    PathBuffer path = "<none>";
    find_system_program(name, path, sizeof path);
    return path;
}

std::string digest_of(const std::string &path)
{
    char hex[65] = "";
    sha256_file(path.c_str(), hex);
    return hex;
}

namespace fs = std::filesystem;

// Every entry below root, links unfollowed: "<folder>", "link to " and the
// target, "<other kind>", or a file's digest. skip is not entered.
std::map<std::string, std::string> snapshot(const std::string &root, const std::string &skip = "")
{
    std::map<std::string, std::string> entries;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        // Lexically: fs::relative would resolve a link.
        const std::string relative = it->path().lexically_relative(root).generic_string();
        if (relative == skip) {
            it.disable_recursion_pending();
            continue;
        }
        const fs::file_status kind = it->symlink_status();
        if (fs::is_symlink(kind))
            entries[relative] = "link to " + fs::read_symlink(it->path()).string();
        else if (fs::is_directory(kind))
            entries[relative] = "<folder>";
        else if (fs::is_regular_file(kind))
            entries[relative] = digest_of(it->path().string());
        else
            entries[relative] = "<other kind>";
    }
    return entries;
}

/// The entries of a snapshot that are neither files nor folders.
std::vector<std::string> not_plain(const std::map<std::string, std::string> &entries)
{
    std::vector<std::string> found;
    for (const auto &[path, what] : entries)
        if (what.rfind("link to ", 0) == 0 || what == "<other kind>")
            found.push_back(path);
    return found;
}

class FanPackJob : public testing::Test {
protected:
    TempDir bundle, user, www, stage;
    // For the cases that must leave everything beside the user folder as it
    // was: the user folder is home/user, beside home/outside.
    TempDir home;
    const std::string outside = home / "outside";

    void SetUp() override
    {
        SDL_strlcpy(bundle_dir, bundle.path.c_str(), sizeof bundle_dir);
        SDL_strlcpy(user_dir, user.path.c_str(), sizeof user_dir);
        set_status("", "");
        set_progress(-1.0);
    }

    std::string mods() const { return std::string(user_dir) + "/mods"; }

    /// Moves the user folder to home/user, beside home/outside.
    void use_home()
    {
        SDL_strlcpy(user_dir, (home / "user").c_str(), sizeof user_dir);
        write_file(outside + "/keep.txt", "beside the user folder");
        write_file(outside + "/sub/deep.txt", "beside it too");
    }
    /// Everything in home but the user folder.
    std::map<std::string, std::string> beside_user() const { return snapshot(home.path, "user"); }

    /// Archives one file (path relative to the archive's root) into
    /// www/<name> and returns its digest.
    std::string make_archive(const std::string &name, const std::string &file, const std::string &content)
    {
        write_file(stage / file, content);
        const RunResult tar = run_program({"tar", "-cf", www / name, "-C", stage.path, file});
        EXPECT_EQ(tar.exit_code, 0) << tar.output;
        return digest_of(www / name);
    }

    void write_list(const std::string &text) { write_file(bundle / "fanpack.txt", text); }

    bool nothing_registered() const
    {
        return !exists(std::string(user_dir) + "/mods.txt") && !exists(std::string(user_dir) + "/options.txt");
    }

    std::string registered_mods_txt() const
    {
        return "# RALLOX: folders of fan cars and maps, one per line\n"
               "cars " +
               mods() + "/Cars\n" + "maps " + mods() + "/Maps\n";
    }
};

}  // namespace

TEST(ReadFanPackList, BaseLinesEntriesAndLimits)
{
    const std::string d(64, 'a');
    std::string seventeen;
    std::vector<std::string> sixteen_names;
    for (int i = 1; i <= 16; ++i) {
        seventeen += d + " " + std::to_string(i) + " e" + std::to_string(i) + ".tar\n";
        sixteen_names.push_back("e" + std::to_string(i) + ".tar");
    }
    seventeen += "url http://late\n" + d + " 17 e17.tar\n";

    struct Case {
        const char *name;
        std::string text;
        std::string base;
        std::vector<std::string> names;
    } cases[] = {
        {"no base line", d + " 1 a.tar\n", "", {"a.tar"}},
        {"later base wins, also after entries",
         "url http://one\n" + d + " 1 a.tar\nurl http://two\n",
         "http://two",
         {"a.tar"}},
        {"blanks after url kept", "url  http://x/ \n", " http://x/ ", {}},
        {"not base lines: upper case, no blank, tab", "URL http://x\nurlhttp://x\nurl\thttp://x\n", "", {}},
        {"comments, notes and broken entries ignored", "# cars and maps\n" + d + " big a.tar\n" + d + " 5\n", "", {}},
        {"CR, LF and empty lines; text after the name ignored",
         "\r\n\r\n" + d + " 1 a.tar\r\n\n\n" + d + " 2 b.tar trailing words\r",
         "",
         {"a.tar", "b.tar"}},
        {"reading stops at the 16th entry", seventeen, "", sixteen_names},
        {"base cut to 511 characters", "url " + std::string(600, 'b'), std::string(511, 'b'), {}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        FanPackList list;
        std::memset(&list, 0x5a, sizeof list);  // reading must not rely on a zeroed list
        read_fan_pack_list(c.text.data(), &list);
        EXPECT_EQ(std::string(list.base_url), c.base);
        ASSERT_EQ(list.entry_count, static_cast<int>(c.names.size()));
        for (size_t i = 0; i < c.names.size(); ++i) {
            EXPECT_EQ(std::string(list.entries[i].archive_name), c.names[i]);
            EXPECT_EQ(std::string(list.entries[i].digest), d);
            EXPECT_EQ(list.entries[i].size_bytes, static_cast<int64_t>(i + 1));
        }
    }
}

TEST(RegisterFanPack, AppendsOnlyWhatIsMissing)
{
    TempDir user;
    SDL_strlcpy(user_dir, user.path.c_str(), sizeof user_dir);
    const std::string mods = user / "mods";
    const std::string header = "# RALLOX: folders of fan cars and maps, one per line\n";
    const std::string cars = "cars " + mods + "/Cars\n";
    const std::string maps = "maps " + mods + "/Maps\n";
    const std::string cars_unended = cars.substr(0, cars.size() - 1);
    const std::string missing = "<missing>";
    const std::string switched_on = "\nmods = on\n";
    const std::string nul(1, '\0');

    struct Case {
        const char *name;
        std::string mods_before, mods_after, options_before, options_after;
    } cases[] = {
        {"no files at all", missing, header + cars + maps, missing, switched_on},
        {"one line present", "# mine\n" + maps, "# mine\n" + maps + cars, "", switched_on},
        {"both present: nothing written", cars + maps, cars + maps, "x\nmods = on\n", "x\nmods = on\n"},
        {"line inside a longer line counts", "old" + cars + "xx" + maps, "old" + cars + "xx" + maps,
         "a\nmods = onward\n", "a\nmods = onward\n"},
        {"backslashes are another line", "cars " + user.path + "\\mods\\Cars\n",
         "cars " + user.path + "\\mods\\Cars\n" + cars + maps, "mods = on\n", "mods = on\n" + switched_on},
        // Without its line feed the cars line is not found; the new lines
        // must still start on a line of their own.
        {"no final line feed", cars_unended, cars_unended + "\n" + cars + maps, "x\nmods=on",
         "x\nmods=on" + switched_on},
        {"no final line feed, both present", cars + maps.substr(0, maps.size() - 1),
         cars + maps.substr(0, maps.size() - 1) + "\n" + maps, "", switched_on},
        // The whole file is searched: a NUL byte hides nothing behind it.
        {"lines behind a NUL byte count", "x" + nul + "y\n" + cars + maps, "x" + nul + "y\n" + cars + maps,
         "a" + nul + "b\nmods = on\n", "a" + nul + "b\nmods = on\n"},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::remove((user / "mods.txt").c_str());
        std::remove((user / "options.txt").c_str());
        if (c.mods_before != missing)
            write_file(user / "mods.txt", c.mods_before);
        if (c.options_before != missing)
            write_file(user / "options.txt", c.options_before);

        register_fan_pack(mods.c_str());

        EXPECT_EQ(read_file(user / "mods.txt"), c.mods_after);
        EXPECT_EQ(read_file(user / "options.txt"), c.options_after);
    }
}

TEST(RegisterFanPack, SecondRunAddsNothingAndEndsTheJob)
{
    TempDir user;
    SDL_strlcpy(user_dir, user.path.c_str(), sizeof user_dir);
    const std::string mods = user / "mods";
    write_file(user / "mods.txt", "cars elsewhere/Cars");
    set_progress(0.3);

    register_fan_pack(mods.c_str());
    const std::string mods_once = read_file(user / "mods.txt");
    const std::string options_once = read_file(user / "options.txt");
    register_fan_pack(mods.c_str());

    EXPECT_EQ(mods_once, "cars elsewhere/Cars\ncars " + mods + "/Cars\nmaps " + mods + "/Maps\n");
    EXPECT_EQ(read_file(user / "mods.txt"), mods_once);
    EXPECT_EQ(read_file(user / "options.txt"), options_once);
    EXPECT_EQ(status.progress, 1.0);
    EXPECT_EQ(read_status().title, "Fan cars and maps added");
    EXPECT_EQ(read_status().detail, "they show up in the game's car and map lists");
}

TEST_F(FanPackJob, DownloadsChecksUnpacksAndRegistersEveryEntry)
{
    // The second name would split into several commands in a shell; it must
    // reach curl and tar exactly as listed.
    const std::string odd = "maps;x$(>injected)&.tar";
    const std::string cars_digest = make_archive("cars.tar", "Cars/rally1/car.txt", "fast car");
    const std::string maps_digest = make_archive(odd, "Maps/forest/map.txt", "muddy map");
    HttpServer server(www.path);
    ASSERT_FALSE(server.base.empty());
    write_list("# fan pack\nurl " + server.base + "\n" + cars_digest + " 3000000 cars.tar\n" + maps_digest + " 1000 " +
               odd + "\n");

    HeadlessEcho log;
    EXPECT_EQ(run_fan_pack_job(), 1);

    EXPECT_EQ(read_file(mods() + "/Cars/rally1/car.txt"), "fast car");
    EXPECT_EQ(read_file(mods() + "/Maps/forest/map.txt"), "muddy map");
    EXPECT_FALSE(exists(mods() + "/cars.tar"));
    EXPECT_FALSE(exists(mods() + "/" + odd));
    EXPECT_EQ(read_file(user / "mods.txt"), registered_mods_txt());
    EXPECT_EQ(read_file(user / "options.txt"), "\nmods = on\n");
    EXPECT_EQ(status.progress, 1.0);
    const std::vector<std::string> expected = {
        "Downloading the fan cars and maps: cars.tar (2 MB)",
        "Checking the download: cars.tar",
        "Unpacking: cars.tar",
        "Downloading the fan cars and maps: " + odd + " (0 MB)",
        "Checking the download: " + odd,
        "Unpacking: " + odd,
        "Fan cars and maps added: they show up in the game's car and map lists",
    };
    EXPECT_EQ(log.lines, expected);
}

TEST_F(FanPackJob, CurlFailureShowsCurlsOwnMessage)
{
    const std::string digest = make_archive("cars.tar", "Cars/a.txt", std::string(20000, 'c'));
    HttpServer server(www.path);
    ASSERT_FALSE(server.base.empty());
    struct Case {
        const char *name;
        std::string base, archive, curl_text;
        bool part_left;
    } cases[] = {
        {"not on the server", server.base, "gone.tar", "The requested URL returned error: 404", false},
        {"body shorter than announced", server.base + "/short", "cars.tar", "transfer closed with", true},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        write_list("url " + c.base + "\n" + digest + " 20480 " + c.archive + "\n");

        EXPECT_EQ(run_fan_pack_job(), 0);

        EXPECT_EQ(read_status().title, "Could not download the fan pack");
        EXPECT_NE(read_status().detail.find(c.curl_text), std::string::npos) << read_status().detail;
        EXPECT_EQ(exists(mods() + "/" + c.archive), c.part_left);
        EXPECT_TRUE(nothing_registered());
    }
}

TEST_F(FanPackJob, DigestMismatchIsDamagedAndKeepsTheArchive)
{
    const std::string digest = make_archive("cars.tar", "Cars/a.txt", "car");
    std::string upper = digest;
    for (char &ch : upper)
        ch = static_cast<char>(SDL_toupper(ch));
    HttpServer server(www.path);
    ASSERT_FALSE(server.base.empty());
    for (const std::string &listed : {std::string(64, '0'), upper}) {
        SCOPED_TRACE(listed);
        write_list("url " + server.base + "\n" + listed + " 10240 cars.tar\n");

        EXPECT_EQ(run_fan_pack_job(), 0);

        EXPECT_EQ(read_status().title, "The download was damaged");
        EXPECT_EQ(read_status().detail, "cars.tar");
        EXPECT_EQ(digest_of(mods() + "/cars.tar"), digest);
        EXPECT_FALSE(exists(mods() + "/Cars"));
        EXPECT_TRUE(nothing_registered());
    }
}

TEST_F(FanPackJob, TarFailureKeepsWhatWasUnpackedBeforeIt)
{
    const std::string first = make_archive("first.tar", "Cars/first.txt", "one");
    // Cut short inside its member's data: the header reads well, tar fails.
    make_archive("whole.tar", "Cars/broken.txt", std::string(4096, 'x'));
    write_file(www / "broken.tar", read_file(www / "whole.tar").substr(0, 1536));
    const std::string broken = digest_of(www / "broken.tar");
    const std::string third = make_archive("third.tar", "Cars/third.txt", "three");
    HttpServer server(www.path);
    ASSERT_FALSE(server.base.empty());
    write_list("url " + server.base + "\n" + first + " 10 first.tar\n" + broken + " 10 broken.tar\n" + third +
               " 10 third.tar\n");

    EXPECT_EQ(run_fan_pack_job(), 0);

    EXPECT_EQ(read_status().title, "Could not unpack the fan pack");
    EXPECT_NE(read_status().detail.find("Unexpected EOF in archive"), std::string::npos) << read_status().detail;
    EXPECT_EQ(read_status().detail, std::string(error_detail));
    EXPECT_EQ(read_file(mods() + "/Cars/first.txt"), "one");
    EXPECT_FALSE(exists(mods() + "/first.tar"));
    EXPECT_TRUE(exists(mods() + "/broken.tar"));
    EXPECT_FALSE(exists(mods() + "/third.tar"));
    EXPECT_TRUE(nothing_registered());
    // tar's runs go to the setup log with the folder they ran in, curl's do not.
    const std::string log = read_file(user / "setup.log");
    const std::string run = "# working folder: " + mods() + "\n$ " + system_program("tar") + " -xf broken.tar -C .\n";
    EXPECT_NE(log.find(run), std::string::npos) << log;
    EXPECT_EQ(log.find("curl"), std::string::npos) << log;
}

TEST_F(FanPackJob, ProgressFollowsListedSizesOnlyWhenTheyAddUp)
{
    const std::string digest = make_archive("cars.tar", "Cars/a.txt", "car");
    HttpServer server(www.path);
    ASSERT_FALSE(server.base.empty());
    // The second entry is not on the server: curl fails before it writes a
    // byte, so the progress left is the one set after the first unpacking.
    struct Case {
        const char *sizes[2];
        double progress;
    } cases[] = {
        {{"1000", "3000"}, 0.2},
        {{"0", "0"}, -1.0},
        {{"5", "-10"}, -1.0},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(std::string(c.sizes[0]) + " " + c.sizes[1]);
        set_progress(-1.0);
        write_list("url " + server.base + "\n" + digest + " " + c.sizes[0] + " cars.tar\n" + digest + " " + c.sizes[1] +
                   " gone.tar\n");

        EXPECT_EQ(run_fan_pack_job(), 0);

        EXPECT_EQ(read_status().title, "Could not download the fan pack");
        EXPECT_FALSE(exists(mods() + "/cars.tar"));
        EXPECT_DOUBLE_EQ(status.progress, c.progress);
    }
}

TEST_F(FanPackJob, FileBaseFetchesTheFirstSixteenEntriesOnly)
{
    const std::string digest = make_archive("cars.tar", "Cars/a.txt", "car");
    std::string list = "url file://" + www.path + "\n";
    for (int i = 0; i < 16; ++i)
        list += digest + " 100 cars.tar\n";
    // Neither line is read: either would break the run.
    list += "url file:///nowhere\n" + digest + " 100 gone.tar\n";
    write_list(list);

    EXPECT_EQ(run_fan_pack_job(), 1);

    EXPECT_EQ(read_file(mods() + "/Cars/a.txt"), "car");
    EXPECT_EQ(read_file(user / "mods.txt"), registered_mods_txt());
    const std::string log = read_file(user / "setup.log"), tar_run = "$ " + system_program("tar") + " ";
    int tar_runs = 0;
    for (size_t at = log.find(tar_run); at != std::string::npos; at = log.find(tar_run, at + 1))
        ++tar_runs;
    EXPECT_EQ(tar_runs, 16);
}

TEST_F(FanPackJob, ListWithoutEntriesOnlyRegisters)
{
    for (const std::string text : {"", "url http://127.0.0.1:1\n", "# no archives yet\r\n\r\n"}) {
        SCOPED_TRACE(text);
        TempDir fresh_user;
        SDL_strlcpy(user_dir, fresh_user.path.c_str(), sizeof user_dir);
        write_list(text);
        set_progress(-1.0);

        EXPECT_EQ(run_fan_pack_job(), 1);

        EXPECT_TRUE(exists(fresh_user / "mods"));
        EXPECT_EQ(read_file(fresh_user / "options.txt"), "\nmods = on\n");
        EXPECT_EQ(read_status().title, "Fan cars and maps added");
        EXPECT_EQ(status.progress, 1.0);
    }
}

TEST_F(FanPackJob, MissingListFailsTheThreadBeforeTouchingAnything)
{
    EXPECT_EQ(run_job_thread(fan_pack_thread), 0);
    EXPECT_EQ(read_status().title, "The fan pack's list is missing from this download");
    EXPECT_EQ(read_status().detail, "");
    EXPECT_FALSE(exists(mods()));
}

TEST_F(FanPackJob, CurlMissingFromTheSearchPath)
{
    const std::string digest = make_archive("cars.tar", "Cars/a.txt", "car");
    write_list("url file://" + www.path + "\n" + digest + " 100 cars.tar\n");
    // The platform looks curl up through this process's own PATH; CTest runs
    // this case in a process of its own.
    TempDir empty_path;
    int result = -1;
    {
        ScopedSearchPath search_path(empty_path.path);
        result = run_fan_pack_job();
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(read_status().title, "Could not download");
    EXPECT_EQ(read_status().detail, "curl is needed to fetch the fan pack");
    EXPECT_TRUE(nothing_registered());
}

// The bar follows each archive while it downloads and never goes back when
// the archives are as big as listed. The server holds back the second half
// of each archive until the test has seen the first half counted.
TEST_F(FanPackJob, ProgressClimbsWhileEachArchiveDownloads)
{
    const std::string first = make_archive("first.tar", "Cars/first.txt", std::string(256 * 1024, 'f'));
    const std::string second = make_archive("second.tar", "Maps/second.txt", std::string(256 * 1024, 's'));
    const auto first_size = std::filesystem::file_size(www / "first.tar");
    const auto second_size = std::filesystem::file_size(www / "second.tar");
    const double first_share = first_size * 0.8 / (first_size + second_size);
    HttpServer server(www.path);
    ASSERT_FALSE(server.base.empty());
    write_list("url " + server.base + "/held\n" + first + " " + std::to_string(first_size) + " first.tar\n" + second +
               " " + std::to_string(second_size) + " second.tar\n");

    std::atomic<int> result{-1};
    SDL_Thread *job = start_stage_thread(run_fan_pack_job, &result);
    ASSERT_NE(job, nullptr) << SDL_GetError();

    std::vector<double> samples;  // each change of the bar, in order
    auto sample_until = [&](const std::function<bool(double)> &seen) {
        return wait_until(
            [&] {
                const double progress = read_status().progress;
                if (samples.empty() || samples.back() != progress)
                    samples.push_back(progress);
                return seen(progress);
            },
            60000);
    };
    const bool first_in_progress = sample_until([&](double p) { return p > 0 && p < first_share; });
    write_file(www / "first.tar.release", "");
    const bool second_in_progress = sample_until([&](double p) { return p > first_share && p < 0.8; });
    write_file(www / "second.tar.release", "");
    sample_until([&](double) { return result.load() >= 0; });
    SDL_WaitThread(job, nullptr);

    EXPECT_TRUE(first_in_progress);
    EXPECT_TRUE(second_in_progress);
    EXPECT_EQ(result.load(), 1) << read_status().title << ": " << read_status().detail;
    std::string shown;
    for (double p : samples)
        shown += " " + std::to_string(p);
    EXPECT_TRUE(std::is_sorted(samples.begin(), samples.end())) << shown;
    EXPECT_EQ(samples.back(), 1.0) << shown;
}

// The window's end kills curl in the middle of a download and waits for it,
// so nothing writes the archive any more; the job fails as a broken download.
TEST_F(FanPackJob, EndOfTheJobsChildrenStopsTheDownload)
{
    const std::string digest = make_archive("cars.tar", "Cars/dune.txt", std::string(256 * 1024, 'c'));
    const auto size = std::filesystem::file_size(www / "cars.tar");
    HttpServer server(www.path);  // sends the first half, holds the rest
    ASSERT_FALSE(server.base.empty());
    write_list("url " + server.base + "/held\n" + digest + " " + std::to_string(size) + " cars.tar\n");

    std::atomic<int> result{-1};
    SDL_Thread *job = start_stage_thread(run_fan_pack_job, &result);
    ASSERT_NE(job, nullptr) << SDL_GetError();
    // curl names the archive by its name alone; its address is this test's own.
    const std::string archive = mods() + "/cars.tar", url = server.base + "/held/cars.tar";
    const bool downloading = wait_until(
        [&] {
            return !processes_mentioning(url).empty() && exists(archive) && std::filesystem::file_size(archive) > 0;
        },
        60000);
    end_job_children();
    const std::vector<int> left = processes_mentioning(url);
    SDL_WaitThread(job, nullptr);
    reopen_job_children();
    EXPECT_TRUE(kill_processes_mentioning(url));

    ASSERT_TRUE(downloading);
    EXPECT_TRUE(left.empty());
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(read_status().title, "Could not download the fan pack");
    EXPECT_TRUE(nothing_registered());
}

// A stand-in named curl, first on the search path, records what it gets,
// in the folder it runs in (its record's path is relative): mods, where the
// archive is named by its name alone.
TEST_F(FanPackJob, CurlGetsExactlyItsArgumentVectorInMods)
{
    TempDir bin;
    const std::string curl = bin / program_file("curl");
    std::filesystem::copy_file(TOOL_ARG_RECORDER, curl);
    ScopedEnv env("RALLOX_TEST_ARGS_FILE", "recorded-args");
    // The base ends in '/', so the name follows two slashes.
    write_list("url https://packs.example/rallox/\n" + std::string(64, 'a') + " 100 cars.tar\n");
    int result;
    std::string found;  // the stand-in, as the search spells its path
    {
        ScopedSearchPath path(ScopedSearchPath::with_first(bin.path));
        result = run_fan_pack_job();
        found = system_program("curl");
    }
    EXPECT_EQ(result, 0);  // the stand-in fetched nothing
    EXPECT_EQ(read_status().title, "The download was damaged");
    EXPECT_TRUE(same_file(found.c_str(), curl.c_str())) << found;
    const std::vector<std::string> expected = {
        found, "-fsSL", "--retry", "3", "-o", "cars.tar", "https://packs.example/rallox//cars.tar"};
    EXPECT_EQ(recorded_args(mods() + "/recorded-args"), expected);
}

// curl and tar are the system's own, found in PATH's absolute folders: a
// program of their name in the current folder, or in mods (unpacked there
// by an earlier archive), never runs, whatever relative entries PATH has.
TEST_F(FanPackJob, CurlAndTarAreNeverTakenFromTheCurrentFolderOrMods)
{
    TempDir current;
    for (const char *name : {"curl", "tar"}) {
        std::filesystem::copy_file(TOOL_ARG_RECORDER, current / program_file(name));
        std::filesystem::copy_file(TOOL_ARG_RECORDER, stage / program_file(name));
    }
    write_file(stage / "Cars/a.txt", "car");
    ASSERT_EQ(run_program({"tar", "-cf", www / "plant.tar", "-C", stage.path, "Cars", program_file("curl"),
                           program_file("tar")})
                  .exit_code,
              0);
    const std::string maps = make_archive("maps.tar", "Maps/m.txt", "map");
    write_list("url file://" + www.path + "\n" + digest_of(www / "plant.tar") + " 10240 plant.tar\n" + maps +
               " 10240 maps.tar\n");
    const std::string ran = current / "ran";
    ScopedEnv env({{"RALLOX_TEST_ARGS_FILE", ran}});
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(current.path);
    int result;
    {
        ScopedSearchPath path(ScopedSearchPath::with_first("."));
        result = run_fan_pack_job();
    }
    std::filesystem::current_path(saved);

    EXPECT_EQ(result, 1) << read_status().title << ": " << read_status().detail;
    EXPECT_FALSE(exists(ran)) << recorded_args(ran)[0];
    EXPECT_TRUE(exists(mods() + "/" + program_file("tar")));
    EXPECT_EQ(read_file(mods() + "/Maps/m.txt"), "map");
}

// A leftover at an archive's path that can't be removed (a folder of that
// name that is another account's) stops the job before curl would fail to
// write there.
TEST_F(FanPackJob, LeftoverThatCannotBeRemovedStopsTheJobBeforeTheDownload)
{
    if (ran_without_root_rights_in_child())
        return;
    const std::string digest = make_archive("cars.tar", "Cars/a.txt", "car");
    write_list("url file://" + www.path + "\n" + digest + " 10240 cars.tar\n");
    write_file(mods() + "/cars.tar/old.txt", "left over");
    if (!give_folder_away(mods() + "/cars.tar"))
        GTEST_SKIP() << "no other account's folder can be made here";

    const int result = run_fan_pack_job();

    take_back_folder(mods() + "/cars.tar");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(read_status().title, "Could not download the fan pack");
    EXPECT_EQ(read_status().detail, "cannot be removed: mods/cars.tar");
    EXPECT_EQ(read_file(mods() + "/cars.tar/old.txt"), "left over");
    EXPECT_TRUE(nothing_registered());
}

// A listed name is joined to mods: one that could reach outside it stops the
// job before anything is downloaded, even an entry listed before it.
TEST_F(FanPackJob, NamesThatAreNoPlainFileNamesStopTheJobBeforeAnyDownload)
{
    const std::string digest = make_archive("cars.tar", "Cars/a.txt", "car");
    // The user folder one level down, so "../.." stays in home.
    const std::string home_user = home / "user";
    SDL_strlcpy(user_dir, home_user.c_str(), sizeof user_dir);
    write_file(home_user + "/bin/rallox.exe", "the built game");
    write_file(home / "outside.txt", "beside the user folder");
    for (const std::string name :
         {"../bin/rallox.exe", "../../outside.txt", "..", ".", "sub/cars.tar", "sub\\cars.tar"}) {
        SCOPED_TRACE(name);
        write_list("url file://" + www.path + "\n" + digest + " 10240 cars.tar\n" + digest + " 10240 " + name + "\n");
        const auto before = hash_tree(home.path);

        EXPECT_EQ(run_fan_pack_job(), 0);

        EXPECT_EQ(read_status().title, "Could not download the fan pack");
        EXPECT_EQ(read_status().detail, "not a plain file name: " + name);
        EXPECT_FALSE(exists(home_user + "/mods"));
        EXPECT_EQ(hash_tree(home.path), before);
    }
}

// An old download or a folder left at the archive's path goes before curl
// writes there.
TEST_F(FanPackJob, FolderOrOldArchiveAtTheArchivePathIsReplaced)
{
    const std::string digest = make_archive("cars.tar", "Cars/a.txt", "car");
    write_list("url file://" + www.path + "\n" + digest + " 10240 cars.tar\n");
    const std::string archive = mods() + "/cars.tar";
    for (const std::string &left : {archive + "/inside.txt", archive}) {
        SCOPED_TRACE(left);
        fs::remove_all(mods());
        write_file(left, "left over");

        EXPECT_EQ(run_fan_pack_job(), 1) << read_status().title << ": " << read_status().detail;

        EXPECT_EQ(read_file(mods() + "/Cars/a.txt"), "car");
        EXPECT_FALSE(exists(archive));
    }
}

// tar writes through a link it finds in mods: a mods that holds anything
// but files and folders stops the job before any download, and nothing in
// it is removed or followed.
TEST_F(FanPackJob, LinksAndOtherKindsInModsStopTheJobBeforeAnyDownload)
{
    use_home();
    const std::string digest = make_archive("cars.tar", "Cars/a.txt", "car");
    write_list("url file://" + www.path + "\n" + digest + " 10240 cars.tar\n");
    const struct {
        const char *name;
        std::string entry;            // below mods
        std::function<bool()> place;  // false: it can't be made here (a link under Wine)
    } cases[] = {
        {"link to a folder outside", "Cars/evil", [&] { return make_file_link(outside, mods() + "/Cars/evil"); }},
        {"link to a file at the archive's path", "cars.tar",
         [&] { return make_file_link(outside + "/keep.txt", mods() + "/cars.tar"); }},
        {"dangling link at the archive's path", "cars.tar",
         [&] { return make_file_link(outside + "/made.tar", mods() + "/cars.tar"); }},
        {"FIFO", "Maps/pipe",
         [&] {
             return run_program({"mkfifo", mods() + "/Maps/pipe"}).exit_code == 0;
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(mods());
        write_file(mods() + "/Cars/old.txt", "from an earlier pack");
        fs::create_directories(mods() + "/Maps");
        if (!c.place())
            continue;
        const auto outside_before = beside_user();
        const auto mods_before = snapshot(mods());

        EXPECT_EQ(run_fan_pack_job(), 0);

        EXPECT_EQ(read_status().title, "Could not download the fan pack");
        EXPECT_EQ(read_status().detail, "not a plain file or folder: mods/" + c.entry);
        EXPECT_EQ(snapshot(mods()), mods_before);
        EXPECT_EQ(beside_user(), outside_before);
        EXPECT_TRUE(nothing_registered());
    }
}

// A user may keep the pack on another drive: mods itself may be a link, and
// the pack is unpacked where it points.
TEST_F(FanPackJob, ModsMayItselfBeALink)
{
    use_home();
    const std::string elsewhere = home / "other-drive/mods";
    fs::create_directories(elsewhere);
    fs::create_directories(home / "user");
    if (!make_file_link(elsewhere, mods()))
        GTEST_SKIP() << "no symbolic links here";
    const std::string digest = make_archive("cars.tar", "Cars/a.txt", "car");
    write_list("url file://" + www.path + "\n" + digest + " 10240 cars.tar\n");

    EXPECT_EQ(run_fan_pack_job(), 1) << read_status().title << ": " << read_status().detail;

    EXPECT_EQ(read_file(elsewhere + "/Cars/a.txt"), "car");
    EXPECT_FALSE(exists(elsewhere + "/cars.tar"));
    EXPECT_EQ(read_file(home / "user/mods.txt"), registered_mods_txt());
}

// What tar made is looked at after each archive, whatever the archive's
// format or framing: only files and folders stay in mods, a link is removed
// before a later member or archive can write through it, and nothing beside
// the user folder changes. tar's own rules keep absolute and ".." names
// inside mods or refuse them. Archives are made by the host's tar and by
// make_tar.py (hand-framed ones byte by byte).
TEST_F(FanPackJob, OnlyFilesAndFoldersStayInModsAfterEachArchive)
{
    use_home();
    using Make = std::function<bool(const std::string &archive)>;
    const std::string python = "/usr/bin/python3", script = std::string(SOURCE_DIR) + "/tests/make_tar.py";
    auto by_python = [&](const std::string &format, const std::vector<std::string> &members) -> Make {
        return [=](const std::string &archive) {
            std::vector<std::string> args = {python, script, archive, format};
            args.insert(args.end(), members.begin(), members.end());
            const RunResult made = run_program(args);
            EXPECT_EQ(made.exit_code, 0) << made.output;
            return made.exit_code == 0;
        };
    };
    // The host's tar with flags over the folder Cars that fill() makes.
    auto by_tar = [&](const std::string &flags, const std::function<void(const std::string &)> &fill) -> Make {
        return [=, this](const std::string &archive) {
            const std::string dir = stage / "tree";
            fs::remove_all(dir);
            fs::create_directories(dir + "/Cars");
            fill(dir + "/Cars");
            const RunResult made = run_program({"tar", flags, archive, "-C", dir, "Cars"});
            EXPECT_EQ(made.exit_code, 0) << made.output;
            return made.exit_code == 0;
        };
    };
    auto file_a = [](const std::string &cars) { write_file(cars + "/a.txt", "car a"); };
    auto link_to = [](const std::string &target) {
        return [target](const std::string &cars) { fs::create_symlink(target, cars + "/evil"); };
    };
    const std::string evil_link = "cars0.tar: not a plain file or folder: mods/Cars/evil";
    const struct {
        const char *name;
        std::vector<Make> archives;  // cars0.tar, cars1.tar, ...
        std::string detail;          // a part of it; empty: unpacked and registered
        std::function<void()> check = [] {};
    } cases[] = {
        {".tar.gz", {by_tar("-czf", file_a)}, "", [&] { EXPECT_EQ(read_file(mods() + "/Cars/a.txt"), "car a"); }},
        {".tar.xz", {by_tar("-cJf", file_a)}, "", [&] { EXPECT_EQ(read_file(mods() + "/Cars/a.txt"), "car a"); }},
        {"hard-linked members",
         {by_tar("-cf",
                 [&](const std::string &cars) {
                     file_a(cars);
                     fs::create_hard_link(cars + "/a.txt", cars + "/b.txt");
                 })},
         "",
         [&] {
             EXPECT_EQ(read_file(mods() + "/Cars/b.txt"), "car a");
             EXPECT_EQ(fs::hard_link_count(mods() + "/Cars/b.txt"), 2u);
         }},
        {"absolute member name lands inside mods",
         {by_python("gnu", {"file:" + outside + "/abs.txt:x"})},
         "",
         [&] { EXPECT_EQ(read_file(mods() + outside + "/abs.txt"), "x"); }},
        {"'..' member name is refused by tar",
         {by_python("gnu", {"file:Cars/../../../up.txt:x"})},
         "Member name contains '..'"},
        {"hard links to names outside are refused by tar",
         {by_python("gnu",
                    {"hardlink:Cars/b.txt:" + outside + "/keep.txt", "hardlink:Cars/c.txt:../../../outside/keep.txt"})},
         "Cannot hard link"},
        {"symbolic link, absolute target", {by_tar("-cf", link_to(outside))}, evil_link},
        {"symbolic link, '..' target", {by_tar("-cf", link_to("../../../outside"))}, evil_link},
        {"link, then a member through it in the next archive",
         {by_python("gnu", {"symlink:Cars/evil:" + outside}), by_python("gnu", {"file:Cars/evil/pwned.txt:x"})},
         evil_link},
        {"link, then a member through it in the same archive",
         {by_python("gnu", {"symlink:Cars/evil:" + outside, "file:Cars/evil/pwned.txt:x"})},
         evil_link},
        {"link inside mods, written through in the same archive",
         {by_python("gnu", {"dir:Cars/sub", "symlink:Cars/evil:sub", "file:Cars/evil/x.txt:x"})},
         evil_link,
         [&] { EXPECT_EQ(read_file(mods() + "/Cars/sub/x.txt"), "x"); }},
        {"FIFO member",
         {by_python("gnu", {"file:Cars/a.txt:a", "fifo:Cars/pipe"})},
         "cars0.tar: not a plain file or folder: mods/Cars/pipe",
         [&] { EXPECT_EQ(read_file(mods() + "/Cars/a.txt"), "a"); }},
        // Only root makes one; tar run by another account fails on it instead.
        {"device member", {by_python("gnu", {"chardev:Cars/null"})}, "Cars/null"},
        {"checksum field beginning with a tab",
         {by_python("gnu+tabsum", {"symlink:Cars/evil:" + outside}), by_python("gnu", {"file:Cars/evil/pwned.txt:x"})},
         evil_link},
        {"gzip stream that is also a plain tar header",
         {by_python("gnu+gzpoly", {"symlink:Cars/evil:" + outside}), by_python("gnu", {"file:Cars/evil/pwned.txt:x"})},
         evil_link},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string &path : {mods(), home / "user/mods.txt", home / "user/options.txt", www.path})
            fs::remove_all(path);
        fs::create_directories(www.path);
        std::string list = "url file://" + www.path + "\n";
        for (size_t i = 0; i < c.archives.size(); ++i) {
            const std::string name = "cars" + std::to_string(i) + ".tar";
            ASSERT_TRUE(c.archives[i](www / name));
            list += digest_of(www / name) + " 10240 " + name + "\n";
        }
        write_list(list);
        const auto outside_before = beside_user();

        const int result = run_fan_pack_job();

        EXPECT_EQ(beside_user(), outside_before);
        EXPECT_EQ(not_plain(snapshot(mods())), std::vector<std::string>{});
        c.check();
        if (c.detail.empty()) {
            EXPECT_EQ(result, 1) << read_status().title << ": " << read_status().detail;
            EXPECT_EQ(read_file(home / "user/mods.txt"), registered_mods_txt());
            continue;
        }
        EXPECT_EQ(result, 0);
        EXPECT_EQ(read_status().title, "Could not unpack the fan pack");
        EXPECT_NE(read_status().detail.find(c.detail), std::string::npos) << read_status().detail;
        // The failing archive stays, like one tar fails on; no later one was fetched.
        EXPECT_TRUE(exists(mods() + "/cars0.tar"));
        EXPECT_FALSE(exists(mods() + "/cars1.tar"));
        EXPECT_TRUE(nothing_registered());
    }
}

// An archive's folder modes can take its owner's rights away from mods and
// the folders below it, which only root passes over. The walk after each
// tar run gives them back first, so it sees every entry and removes what is
// not plain, the archive goes, and the pack as its author mends it unpacks
// over what is there. Run without root's rights, as a user runs it.
TEST_F(FanPackJob, ModsStaysUsableWhateverModesTheArchiveGivesItsFolders)
{
    if (ran_without_root_rights_in_child())
        return;
    use_home();
    const std::string python = "/usr/bin/python3", script = std::string(SOURCE_DIR) + "/tests/make_tar.py";
    auto make = [&](const std::string &name, const std::vector<std::string> &members) {
        std::vector<std::string> args = {python, script, www / name, "gnu"};
        args.insert(args.end(), members.begin(), members.end());
        const RunResult made = run_program(args);
        EXPECT_EQ(made.exit_code, 0) << made.output;
        return "url file://" + www.path + "\n" + digest_of(www / name) + " 10240 " + name + "\n";
    };
    const std::string mended =
        make("mended.tar", {"file:Cars/a.txt:mended", "file:Cars/locked/b.txt:mended", "file:Maps/deep/m.txt:mended"});
    // Each folder comes after what it holds: tar run by root (here without
    // root's rights) gives a folder its mode at once, where a user's tar
    // gives it once it has unpacked what the folder holds.
    const struct {
        const char *name;
        std::vector<std::string> members;
        std::string detail;  // empty: unpacked and registered
    } cases[] = {
        {"0555 folders",
         {"file:Cars/a.txt:car", "file:Maps/deep/m.txt:map", "dir:Maps/deep:555", "dir:Maps:555", "dir:Cars:555"},
         ""},
        {"0311 folder holding a link",
         {"file:Cars/a.txt:car", "symlink:Cars/locked/evil:" + outside, "dir:Cars/locked:311"},
         "cars.tar: not a plain file or folder: mods/Cars/locked/evil"},
        {"'./' member of mode 0555", {"file:Cars/a.txt:car", "dir:./:555"}, ""},
        {"'./' of mode 0555 and a link in a 0555 folder",
         {"symlink:Cars/evil:" + outside, "dir:Cars:555", "dir:./:555"},
         "cars.tar: not a plain file or folder: mods/Cars/evil"},
    };
    // mods and each folder below it, left without all of its owner's rights.
    auto folders_short_of_rights = [&] {
        std::vector<std::string> short_of_rights;
        auto look = [&](const std::string &shown, const std::string &path) {
            if ((fs::status(path).permissions() & fs::perms::owner_all) != fs::perms::owner_all)
                short_of_rights.push_back(shown);
        };
        look("mods", mods());
        for (const auto &[path, what] : snapshot(mods()))
            if (what == "<folder>")
                look(path, mods() + "/" + path);
        return short_of_rights;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string &path : {mods(), home / "user/mods.txt", home / "user/options.txt"})
            fs::remove_all(path);
        write_list(make("cars.tar", c.members));
        const auto outside_before = beside_user();

        const int result = run_fan_pack_job();

        EXPECT_EQ(not_plain(snapshot(mods())), std::vector<std::string>{});
        EXPECT_EQ(folders_short_of_rights(), std::vector<std::string>{});
        if (c.detail.empty()) {
            EXPECT_EQ(result, 1) << read_status().title << ": " << read_status().detail;
            EXPECT_FALSE(exists(mods() + "/cars.tar"));
            EXPECT_EQ(read_file(mods() + "/Cars/a.txt"), "car");
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(read_status().title, "Could not unpack the fan pack");
            EXPECT_EQ(read_status().detail, c.detail);
        }

        write_list(mended);
        EXPECT_EQ(run_fan_pack_job(), 1) << read_status().title << ": " << read_status().detail;
        EXPECT_EQ(read_file(mods() + "/Cars/a.txt"), "mended");
        EXPECT_EQ(read_file(mods() + "/Maps/deep/m.txt"), "mended");
        EXPECT_FALSE(exists(mods() + "/mended.tar"));
        EXPECT_EQ(read_file(home / "user/mods.txt"), registered_mods_txt());
        EXPECT_EQ(beside_user(), outside_before);
    }
}

// An entry that is not plain and can't be removed (its folder is another
// account's, read-only) stays, and the walk names it before anything else
// it found, also before an entry it did remove.
TEST(PlainTree, EntryThatCannotBeRemovedIsNamedFirst)
{
    if (ran_without_root_rights_in_child())
        return;
    TempDir tmp;
    const std::string mods = tmp / "mods";
    for (const char *folder : {"/a", "/theirs", "/z"}) {
        fs::create_directories(mods + folder);
        fs::create_symlink("gone", mods + folder + "/link");
    }
    if (!give_folder_away(mods + "/theirs"))
        GTEST_SKIP() << "no other account's folder can be made here";

    const TreeCheck check = check_plain_tree(mods.c_str(), "mods", true);

    take_back_folder(mods + "/theirs");
    EXPECT_EQ(check.state, TreeState::not_removed);
    EXPECT_EQ(check.first, "mods/theirs/link");
    EXPECT_TRUE(path_is_link((mods + "/theirs/link").c_str()));
    EXPECT_FALSE(path_is_link((mods + "/a/link").c_str()));
    EXPECT_FALSE(path_is_link((mods + "/z/link").c_str()));
}

// A server that stops sending, never stops, or sends a few bytes a second
// ends the download within the limits (shortened here); what curl wrote
// stays, as after any failed download.
TEST_F(FanPackJob, DownloadThatStallsNeverEndsOrCrawlsIsEnded)
{
    // Big enough that the slow server takes minutes to send it.
    const std::string digest = make_archive("cars.tar", "Cars/a.txt", std::string(2 << 20, 'c'));
    const std::string size = std::to_string(fs::file_size(www / "cars.tar"));
    HttpServer server(www.path);
    ASSERT_FALSE(server.base.empty());
    const DownloadLimits saved = download_limits;
    auto with = [&](auto change) {
        DownloadLimits limits = saved;
        change(limits);
        return limits;
    };
    const struct {
        const char *mode;
        DownloadLimits limits;
        std::string detail;  // a regular expression
    } cases[] = {
        {"/stall", with([](DownloadLimits &l) { l.stall_seconds = 2; }), "no data for 2 s: cars\\.tar"},
        {"/endless", with([](DownloadLimits &l) { l.extra_bytes = 1 << 20; }), "larger than listed: cars\\.tar"},
        // At most 10 KiB a second: a window of 2 s would have to last 100 s
        // to see 1 MiB, so no busy machine lets it pass.
        {"/slow", with([](DownloadLimits &l) {
             l.floor_bytes = 1 << 20;
             l.floor_seconds = 2;
         }),
         "too slow: [0-9]+ bytes in 2 s: cars\\.tar"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        download_limits = c.limits;
        write_list("url " + server.base + c.mode + "\n" + digest + " " + size + " cars.tar\n");

        const int result = run_fan_pack_job();

        download_limits = saved;
        EXPECT_EQ(result, 0);
        EXPECT_EQ(read_status().title, "Could not download the fan pack");
        EXPECT_TRUE(std::regex_match(read_status().detail, std::regex(c.detail))) << read_status().detail;
        EXPECT_TRUE(exists(mods() + "/cars.tar"));
        EXPECT_TRUE(nothing_registered());
    }
}

// A listed size of 0 sets no size limit: an archive of any size is fetched.
// The job's bar, weighed by the other entry, shows when the job has seen
// more on disk than a limit from 0 would allow; only then is the rest sent.
TEST_F(FanPackJob, ListedSizeOfZeroSetsNoSizeLimit)
{
    const std::string content(256 << 10, 'b');
    const std::string big = make_archive("big.tar", "Cars/big.txt", content);
    const std::string small = make_archive("small.tar", "Maps/small.txt", "small");
    HttpServer server(www.path);
    ASSERT_FALSE(server.base.empty());
    const DownloadLimits saved = download_limits;
    download_limits.extra_bytes = 1024;  // the limit 2 * 0 + 1024 would give
    write_list("url " + server.base + "/held\n" + big + " 0 big.tar\n" + small + " 1000 small.tar\n");

    std::atomic<int> result{-1};
    SDL_Thread *job = start_stage_thread(run_fan_pack_job, &result);
    ASSERT_NE(job, nullptr) << SDL_GetError();
    const double beyond_limit = 4.0 * 1024 * 0.8 / 1000;
    const bool seen = wait_until([&] { return read_status().progress > beyond_limit; }, 60000);
    write_file(www / "big.tar.release", "");
    write_file(www / "small.tar.release", "");
    SDL_WaitThread(job, nullptr);
    download_limits = saved;

    EXPECT_TRUE(seen);
    EXPECT_EQ(result.load(), 1) << read_status().title << ": " << read_status().detail;
    EXPECT_TRUE(read_file(mods() + "/Cars/big.txt") == content);
}

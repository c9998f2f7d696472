#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "build_stage_support.h"
#include "compile.h"
#include "job_children.h"
#include "process_runner.h"
#include "status.h"

namespace {

// Sources the stand-in toolchain accepts without running clang.
void write_quick_units(const BuildFolders &folders, int numbered)
{
    for (int i = 0; i < numbered; ++i) {
        char name[32];
        SDL_snprintf(name, sizeof name, "code_%03d.c", i);
        write_file(folders.gen(name), unit_source({"exit 0"}));
    }
    write_file(folders.gen("table.c"), unit_source({"exit 0"}));
    write_file(folders.gen("stubs.c"), unit_source({"exit 0"}));
}

// Which sources the toolchain was started on, sorted: compilers started in
// one cycle log their calls in whatever order they get going.
std::vector<std::string> compiled_sources(const BuildFolders &folders)
{
    std::vector<std::string> sources;
    for (const auto &call : zig_calls(folders))
        sources.push_back(call.at(16).substr(call.at(16).rfind('/') + 1));
    std::sort(sources.begin(), sources.end());
    return sources;
}

}  // namespace

TEST(ChooseJobCount, FollowsRequestOrCoresWithinOneToSixteen)
{
    const struct {
        const char *jobs_env;
        int cores;
        int expected;
    } cases[] = {
        {nullptr, 1, 1}, {nullptr, 2, 1}, {nullptr, 3, 2},  {nullptr, 8, 7}, {nullptr, 32, 16},
        {"0", 8, 1},     {"-2", 8, 1},    {"many", 8, 1},   {"", 8, 1},      {"40", 8, 16},
        {"3", 32, 3},    {"16", 1, 16},   {"5 jobs", 8, 5},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(choose_job_count(c.jobs_env, c.cores), c.expected)
            << "RALLOX_JOBS=" << (c.jobs_env ? c.jobs_env : "(unset)") << " cores=" << c.cores;
    }
}

// Runs in one process on purpose: each run must list only what its own
// build/gen holds, whatever an earlier run left in the table.
TEST(CompileUnits, ListsNumberedUnitsUntilTheFirstGapThenTableAndStubs)
{
    const struct {
        int present;  // code_000.c .. present-1 written
        int extra;    // one more numbered source after a gap, or -1
        int expected_numbered;
    } cases[] = {{75, -1, 60}, {5, 6, 5}, {0, 3, 0}};

    ScopedEnv jobs("RALLOX_JOBS", "16");
    for (const auto &c : cases) {
        BuildFolders folders;
        write_quick_units(folders, c.present);
        if (c.extra >= 0) {
            char name[32];
            SDL_snprintf(name, sizeof name, "code_%03d.c", c.extra);
            write_file(folders.gen(name), unit_source({"exit 0"}));
        }

        ASSERT_EQ(compile_units(), 1) << error_detail;

        std::vector<std::string> expected;
        for (int i = 0; i < c.expected_numbered; ++i) {
            char name[32];
            SDL_snprintf(name, sizeof name, "code_%03d.c", i);
            expected.push_back(name);
        }
        expected.push_back("table.c");
        expected.push_back("stubs.c");
        ASSERT_EQ(unit_count, static_cast<int>(expected.size()));
        for (int i = 0; i < unit_count; ++i)
            EXPECT_EQ(compile_unit_names[i], expected[i]);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(compiled_sources(folders), expected);

        EXPECT_EQ(object_paths[unit_count - 2], folders.obj("table.o"));
        EXPECT_EQ(object_paths[unit_count - 1], folders.obj("stubs.o"));
        if (c.expected_numbered > 0) {
            EXPECT_EQ(object_paths[0], folders.obj("code_000.o"));
        }
        EXPECT_EQ(read_status().detail,
                  "compiled " + std::to_string(unit_count) + " of " + std::to_string(unit_count) + " parts");
        EXPECT_DOUBLE_EQ(status.progress, 0.9);
    }
}

TEST(CompileUnits, PassesTheExactCompilerCommandLineAndWritesObjects)
{
    BuildFolders folders;
    ScopedEnv jobs("RALLOX_JOBS", "2");
    write_file(folders.gen("funcs.h"), "int from_header(void);\n");
    write_file(folders.gen("code_000.c"),
               "#include \"funcs.h\"\n#include \"rallox_runtime.h\"\nint f(void) { return from_header(); }\n");
    write_file(folders.gen("table.c"), "int table;\n");
    write_file(folders.gen("stubs.c"), "int stubs;\n");

    ASSERT_EQ(compile_units(), 1) << error_detail;

    const auto calls = zig_calls(folders);
    ASSERT_EQ(calls.size(), 3u);
    const std::vector<std::string> expected = {folders.bundle + "/zig/zig.exe",
                                               "cc",
                                               "-target",
                                               "x86_64-windows-gnu",
                                               "-std=gnu11",
                                               "-O2",
                                               "-w",
                                               "-DCPU_FAST_MEM",
                                               "-fno-strict-aliasing",
                                               "-fno-omit-frame-pointer",
                                               "-fno-slp-vectorize",
                                               "-I",
                                               folders.bundle + "/include",
                                               "-I",
                                               folders.gen(),
                                               "-c",
                                               folders.gen("code_000.c"),
                                               "-o",
                                               folders.obj("code_000.o")};
    // Two compilers run at once, so the log's order is theirs, not the units'.
    EXPECT_NE(std::find(calls.begin(), calls.end(), expected), calls.end());
    for (const char *object : {"code_000.o", "table.o", "stubs.o"})
        EXPECT_TRUE(exists(folders.obj(object))) << object;
    EXPECT_EQ(read_status().title, "Building the game");
}

TEST(CompileUnits, FailureLetsRunningCompilersFinishAndStartsNoMore)
{
    BuildFolders folders;
    ScopedEnv jobs("RALLOX_JOBS", "4");
    const std::string gate = folders.tmp / "gate";
    ScopedEnv gated("RALLOX_STANDIN_ZIG_GATE", gate);
    write_file(folders.gen("code_000.c"), "#error broken unit\n");
    for (const char *name : {"code_001.c", "code_002.c", "code_003.c", "code_004.c"})
        write_file(folders.gen(name), unit_source({"gate 120000"}));
    write_quick_units(folders, 0);

    // Units 1-3 are held at their gate until the cycle that counted the
    // failed unit 0 is over (a compiler that ends in the same poll phase is
    // counted too), so they are surely still running when the loop ends.
    std::atomic<int> result{-1};
    SDL_Thread *job = start_stage_thread(compile_units, &result);
    ASSERT_NE(job, nullptr) << SDL_GetError();
    const bool counted = wait_until([] { return read_status().detail == "compiled 1 of 7 parts"; }, 60000);
    // Read after the count: the counting cycle is this one or an earlier one
    // (then the loop is over already, and the wait only runs out).
    const int cycle = compile_cycles.load();
    wait_until([&] { return compile_cycles.load() > cycle; }, 60000);
    write_file(gate, "");
    SDL_WaitThread(job, nullptr);
    ASSERT_TRUE(counted);
    EXPECT_EQ(result.load(), 0);

    EXPECT_EQ(read_status().title, "Compiling failed");
    EXPECT_EQ(read_status().detail.rfind("code_000.c: ", 0), 0u) << read_status().detail;
    EXPECT_NE(read_status().detail.find("broken unit"), std::string::npos) << read_status().detail;
    // Units 1-3 were running and ran to their end; the rest never started.
    for (const char *object : {"code_001.o", "code_002.o", "code_003.o"})
        EXPECT_TRUE(exists(folders.obj(object))) << object;
    EXPECT_EQ(compiled_sources(folders),
              (std::vector<std::string>{"code_000.c", "code_001.c", "code_002.c", "code_003.c"}));
    EXPECT_FALSE(exists(folders.obj("code_004.o")));
    // Only the failed compiler was counted: the reaped ones move nothing.
    EXPECT_DOUBLE_EQ(status.progress, 1 * 0.9 / 7);
}

// The window's end kills the running compilers and waits for them: none
// writes its object afterwards, and the stage fails without starting more.
TEST(CompileUnits, EndOfTheJobsChildrenStopsTheCompilers)
{
    BuildFolders folders;
    ScopedEnv jobs("RALLOX_JOBS", "2");
    const std::string gate = folders.tmp / "gate";
    ScopedEnv gated("RALLOX_STANDIN_ZIG_GATE", gate);
    for (const char *name : {"code_000.c", "code_001.c", "code_002.c"})
        write_file(folders.gen(name), unit_source({"gate 120000"}));
    write_quick_units(folders, 0);

    std::atomic<int> result{-1};
    SDL_Thread *job = start_stage_thread(compile_units, &result);
    ASSERT_NE(job, nullptr) << SDL_GetError();
    // Both compilers have logged their start and wait at the gate.
    const bool compiling = wait_until([&] { return zig_calls(folders).size() == 2; }, 60000);
    end_job_children();
    const std::vector<int> left = processes_mentioning(folders.user);
    SDL_WaitThread(job, nullptr);
    reopen_job_children();
    write_file(gate, "");  // a compiler still held would go on now
    EXPECT_TRUE(kill_processes_mentioning(folders.user));

    ASSERT_TRUE(compiling);
    EXPECT_TRUE(left.empty());
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(read_status().title, "Compiling failed");
    EXPECT_EQ(zig_calls(folders).size(), 2u);  // no third one started
    EXPECT_TRUE(std::filesystem::is_empty(folders.obj()));
}

// Every cycle ends with a 50 ms pause, so while compilers run the loop
// cannot cycle more often than the elapsed time allows, however busy the
// machine. The units are held at a gate until ten cycles have passed.
TEST(CompileUnits, CyclesArePacedByTheirPause)
{
    BuildFolders folders;
    ScopedEnv jobs("RALLOX_JOBS", "2");
    const std::string gate = folders.tmp / "gate";
    ScopedEnv gated("RALLOX_STANDIN_ZIG_GATE", gate);
    write_file(folders.gen("code_000.c"), unit_source({"gate 120000"}));
    write_file(folders.gen("code_001.c"), unit_source({"gate 120000"}));
    write_quick_units(folders, 0);

    const int cycles_before = compile_cycles.load();
    const Uint64 started = SDL_GetTicksNS();
    std::atomic<int> result{-1};
    SDL_Thread *job = start_stage_thread(compile_units, &result);
    ASSERT_NE(job, nullptr) << SDL_GetError();
    wait_until([&] { return compile_cycles.load() - cycles_before >= 10; }, 60000);
    write_file(gate, "");
    SDL_WaitThread(job, nullptr);
    const Uint64 elapsed = SDL_GetTicksNS() - started;

    EXPECT_EQ(result.load(), 1) << error_detail;
    const int cycles = compile_cycles.load() - cycles_before;
    EXPECT_GE(cycles, 10);
    EXPECT_LE(cycles, static_cast<int>(elapsed / (50 * SDL_NS_PER_MS)) + 1)
        << "in " << elapsed / SDL_NS_PER_MS << " ms";
}

TEST(CompileUnits, FailureTextIsTheUnitNameAndTheBeginningOfItsOutput)
{
    const struct {
        std::vector<std::string> knobs;  // of the failing code_001.c
        std::string expected_detail;
    } cases[] = {
        {{"exit 3"}, "code_001.c: "},
        {{"print 1048576", "exit 1"}, "code_001.c: " + std::string(2047 - 12, 'w')},
    };
    for (const auto &c : cases) {
        BuildFolders folders;
        ScopedEnv jobs("RALLOX_JOBS", "1");
        write_quick_units(folders, 4);
        write_file(folders.gen("code_001.c"), unit_source(c.knobs));

        EXPECT_EQ(compile_units(), 0);

        EXPECT_EQ(read_status().title, "Compiling failed");
        EXPECT_EQ(std::string(error_detail), c.expected_detail);
        EXPECT_EQ(read_status().detail, c.expected_detail.substr(0, 1023));
        // One at a time: nothing after the failing unit was started.
        EXPECT_EQ(compiled_sources(folders), (std::vector<std::string>{"code_000.c", "code_001.c"}));
    }
}

TEST(CompileUnits, LastUnitFailingStillFailsAtFullProgress)
{
    BuildFolders folders;
    ScopedEnv jobs("RALLOX_JOBS", "1");
    write_quick_units(folders, 1);
    write_file(folders.gen("stubs.c"), "#error this is not C\n");

    EXPECT_EQ(compile_units(), 0);

    EXPECT_EQ(read_status().title, "Compiling failed");
    EXPECT_EQ(read_status().detail.rfind("stubs.c: ", 0), 0u) << read_status().detail;
    EXPECT_DOUBLE_EQ(status.progress, 0.9);
}

// A compiler that fills its pipe many times over must not stall the stage.
TEST(CompileUnits, CompilerPrintingMuchAndSucceedingIsNoFailure)
{
    BuildFolders folders;
    ScopedEnv jobs("RALLOX_JOBS", "2");
    write_quick_units(folders, 2);
    write_file(folders.gen("code_001.c"), unit_source({"print 1048576"}));

    EXPECT_EQ(compile_units(), 1) << error_detail;
    EXPECT_EQ(read_status().detail, "compiled 4 of 4 parts");
    EXPECT_TRUE(exists(folders.obj("code_001.o")));
}

TEST(CompileUnits, MissingCompilerFailsWithTheStartError)
{
    BuildFolders folders;
    ScopedEnv jobs("RALLOX_JOBS", "4");
    write_quick_units(folders, 3);
    SDL_RemovePath((folders.bundle + "/zig/zig.exe").c_str());

    EXPECT_EQ(compile_units(), 0);

    EXPECT_EQ(read_status().title, "Compiling failed");
    EXPECT_EQ(read_status().detail.rfind("cannot start the compiler: ", 0), 0u) << read_status().detail;
    EXPECT_GT(read_status().detail.size(), std::string("cannot start the compiler: ").size());
}

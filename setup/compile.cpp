#include "compile.h"

#include <SDL3/SDL.h>

#include "job_children.h"
#include "layout.h"
#include "paths.h"
#include "process_runner.h"
#include "status.h"

char compile_unit_names[62][32];
int unit_count = 0;
PathBuffer object_paths[62];
int job_count = 1;
std::atomic<int> compile_cycles{0};

namespace {

constexpr char compile_failed[] = "Compiling failed";
constexpr int max_numbered_units = 60;
constexpr int max_slots = 16;

struct CompileSlot {
    SDL_Process *process;
    int unit_index;
    // Only the beginning of a compiler's output can reach error_detail, so a
    // slot keeps that much and reads the rest away.
    char head[sizeof(ErrorDetail)];
    size_t head_length;
};

CompileSlot slots[max_slots];
char discard_buffer[65536];

struct CompilePaths {
    PathBuffer gen_dir, obj_dir, compiler, include_dir;
};

// Where the cycles stand: the next unit to start, how many compilers ended,
// and whether one failed (never lowered again within the stage).
struct CompileLoop {
    int next_unit = 0;
    int ended_count = 0;
    bool compile_failed = false;
};

// The output pipe is non-blocking, so this takes only what is already there:
// a compiler never stalls on a full pipe, and a cycle never waits on one.
void drain_output(CompileSlot &slot)
{
    SDL_IOStream *stream = SDL_GetProcessOutput(slot.process);
    if (!stream)
        return;
    for (;;) {
        const size_t room = sizeof slot.head - 1 - slot.head_length;
        char *target = room > 0 ? slot.head + slot.head_length : discard_buffer;
        const size_t read = SDL_ReadIO(stream, target, room > 0 ? room : sizeof discard_buffer);
        if (read == 0)
            break;  // nothing more for now, or the end
        if (room > 0)
            slot.head_length += read;
    }
    slot.head[slot.head_length] = '\0';
}

// A path that does not fit fails the stage like any compile failure, so the
// detail goes through error_detail too.
bool no_path_cut(const PathJoins &joins)
{
    if (joins.cut)
        describe_cut_path(error_detail, sizeof error_detail, joins.cut);
    return !joins.cut;
}

bool form_paths(CompilePaths &paths)
{
    PathJoins joins;
    joins.join(paths.gen_dir, user_dir, user_files::gen);
    joins.join(paths.obj_dir, user_dir, user_files::obj);
    joins.join(paths.compiler, bundle_dir, bundle_files::toolchain);
    joins.join(paths.include_dir, bundle_dir, bundle_files::include);
    return no_path_cut(joins);
}

// Numbered units run while they exist, so a gap ends the list; table.c and
// stubs.c always follow. False when a probed path does not fit.
bool list_units(const CompilePaths &paths)
{
    int numbered = 0;
    for (; numbered < max_numbered_units; ++numbered) {
        char name[32];
        SDL_snprintf(name, sizeof name, "code_%03d.c", numbered);
        PathJoins joins;
        PathBuffer path;
        joins.join(path, paths.gen_dir, name);
        if (!no_path_cut(joins))
            return false;
        if (!SDL_GetPathInfo(path, nullptr))
            break;
        SDL_strlcpy(compile_unit_names[numbered], name, sizeof compile_unit_names[numbered]);
    }
    SDL_strlcpy(compile_unit_names[numbered], "table.c", sizeof compile_unit_names[numbered]);
    SDL_strlcpy(compile_unit_names[numbered + 1], "stubs.c", sizeof compile_unit_names[numbered + 1]);
    unit_count = numbered + 2;
    return true;
}

// Starts unit loop.next_unit in slot; false with error_detail set when its
// paths do not fit or the compiler could not be started.
bool start_unit(const CompilePaths &paths, CompileSlot &slot, CompileLoop &loop)
{
    const int unit = loop.next_unit;
    const char *name = compile_unit_names[unit];
    char object_name[32];
    SDL_snprintf(object_name, sizeof object_name, "%.*s.o", static_cast<int>(SDL_strlen(name)) - 2, name);
    PathJoins joins;
    PathBuffer source;
    joins.join(source, paths.gen_dir, name);
    joins.join(object_paths[unit], paths.obj_dir, object_name);
    if (!no_path_cut(joins))
        return false;
    const char *args[] = {paths.compiler,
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
                          paths.include_dir,
                          "-I",
                          paths.gen_dir,
                          "-c",
                          source,
                          "-o",
                          object_paths[unit],
                          nullptr};
    slot.process = start_captured_process(args);
    if (!slot.process) {
        SDL_snprintf(error_detail, sizeof error_detail, "cannot start the compiler: %s", SDL_GetError());
        return false;
    }
    slot.unit_index = unit;
    slot.head_length = 0;
    slot.head[0] = '\0';
    loop.next_unit = unit + 1;
    return true;
}

// Start phase: the lowest free slot takes the next unit; a failed start ends
// the phase with the slot left free.
void start_free_slots(const CompilePaths &paths, CompileLoop &loop)
{
    for (int s = 0; s < job_count && loop.next_unit < unit_count; ++s) {
        if (slots[s].process)
            continue;
        if (!start_unit(paths, slots[s], loop)) {
            loop.compile_failed = true;
            return;
        }
    }
}

// A compiler has ended: a failure keeps the beginning of its output, and
// every end, good or bad, moves the counter and the progress.
void finish_unit(CompileSlot &slot, int exit_code, CompileLoop &loop)
{
    drain_output(slot);  // what it wrote just before it ended
    if (exit_code != 0) {
        SDL_snprintf(error_detail, sizeof error_detail, "%s: %s", compile_unit_names[slot.unit_index], slot.head);
        loop.compile_failed = true;
    }
    destroy_job_child(slot.process);
    slot.process = nullptr;

    ++loop.ended_count;
    set_progress(loop.ended_count * 0.9 / unit_count);
    char counter[256];
    SDL_snprintf(counter, sizeof counter, "compiled %d of %d parts", loop.ended_count, unit_count);
    set_status(nullptr, counter);
}

// Poll phase: one non-blocking read and one non-blocking wait per busy slot.
void poll_slots(CompileLoop &loop)
{
    for (int s = 0; s < job_count; ++s) {
        CompileSlot &slot = slots[s];
        if (!slot.process)
            continue;
        drain_output(slot);
        int exit_code = -1;
        if (wait_job_child(slot.process, false, &exit_code))
            finish_unit(slot, exit_code, loop);
    }
}

// Compilers still running after a failure finish on their own; their output
// is still read away, so none can stall on a full pipe meanwhile.
void reap_slots()
{
    for (;;) {
        bool running = false;
        for (int s = 0; s < job_count; ++s) {
            CompileSlot &slot = slots[s];
            if (!slot.process)
                continue;
            drain_output(slot);
            if (wait_job_child(slot.process, false, nullptr)) {
                destroy_job_child(slot.process);
                slot.process = nullptr;
            } else {
                running = true;
            }
        }
        if (!running)
            return;
        SDL_Delay(10);
    }
}

}  // namespace

int choose_job_count(const char *jobs_env, int cores)
{
    const int request = jobs_env ? SDL_atoi(jobs_env) : (cores >= 3 ? cores - 1 : 1);
    return SDL_clamp(request, 1, max_slots);
}

int compile_units()
{
    CompilePaths paths;
    if (!form_paths(paths) || !list_units(paths)) {
        set_status(compile_failed, error_detail);
        return 0;
    }
    job_count = choose_job_count(SDL_getenv("RALLOX_JOBS"), SDL_GetNumLogicalCPUCores());
    set_status("Building the game", "compiling the translated code (a few minutes, once)");

    for (CompileSlot &slot : slots)
        slot.process = nullptr;
    CompileLoop loop;
    do {
        start_free_slots(paths, loop);
        poll_slots(loop);
        SDL_Delay(50);
        compile_cycles.fetch_add(1, std::memory_order_relaxed);
    } while (loop.ended_count < unit_count && !loop.compile_failed);
    reap_slots();

    if (loop.compile_failed) {
        set_status(compile_failed, error_detail);
        return 0;
    }
    return 1;
}

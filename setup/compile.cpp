#include "compile.h"

#include <SDL3/SDL.h>

#include "process_runner.h"
#include "status.h"

char compile_unit_names[62][32];
int unit_count = 0;
PathBuffer object_paths[62];
int job_count = 1;
std::atomic<int> compile_cycles{0};

namespace {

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

} // namespace

int choose_job_count(const char *jobs_env, int cores)
{
    const int request = jobs_env ? SDL_atoi(jobs_env) : (cores >= 3 ? cores - 1 : 1);
    return SDL_clamp(request, 1, max_slots);
}

int compile_units()
{
    PathBuffer gen_dir, obj_dir, compiler, include_dir;
    SDL_snprintf(gen_dir, sizeof gen_dir, "%s/%s", user_dir, "build/gen");
    SDL_snprintf(obj_dir, sizeof obj_dir, "%s/%s", user_dir, "build/obj");
    SDL_snprintf(compiler, sizeof compiler, "%s/%s", bundle_dir, "zig/zig.exe");
    SDL_snprintf(include_dir, sizeof include_dir, "%s/%s", bundle_dir, "include");

    // Numbered units run while they exist, so a gap ends the list.
    int numbered = 0;
    for (; numbered < max_numbered_units; ++numbered) {
        char name[32];
        SDL_snprintf(name, sizeof name, "code_%03d.c", numbered);
        PathBuffer path;
        SDL_snprintf(path, sizeof path, "%s/%s", gen_dir, name);
        if (!SDL_GetPathInfo(path, nullptr))
            break;
        SDL_strlcpy(compile_unit_names[numbered], name, sizeof compile_unit_names[numbered]);
    }
    SDL_strlcpy(compile_unit_names[numbered], "table.c", sizeof compile_unit_names[numbered]);
    SDL_strlcpy(compile_unit_names[numbered + 1], "stubs.c", sizeof compile_unit_names[numbered + 1]);
    unit_count = numbered + 2;

    job_count = choose_job_count(SDL_getenv("RALLOX_JOBS"), SDL_GetNumLogicalCPUCores());

    set_status("Building the game", "compiling the translated code (a few minutes, once)");

    for (CompileSlot &slot : slots)
        slot.process = nullptr;
    int next_unit = 0;
    int ended_count = 0;
    bool compile_failed = false;

    for (;;) {
        // Start phase: the lowest free slot takes the next unit.
        for (int s = 0; s < job_count && next_unit < unit_count; ++s) {
            CompileSlot &slot = slots[s];
            if (slot.process)
                continue;
            PathBuffer source;
            SDL_snprintf(source, sizeof source, "%s/%s", gen_dir, compile_unit_names[next_unit]);
            const char *name = compile_unit_names[next_unit];
            SDL_snprintf(object_paths[next_unit], sizeof object_paths[next_unit], "%s/%.*s.o", obj_dir,
                         static_cast<int>(SDL_strlen(name)) - 2, name);
            const char *args[] = {compiler, "cc", "-target", "x86_64-windows-gnu", "-std=gnu11", "-O2", "-w",
                                  "-DCPU_FAST_MEM", "-fno-strict-aliasing", "-fno-omit-frame-pointer",
                                  "-fno-slp-vectorize", "-I", include_dir, "-I", gen_dir, "-c", source, "-o",
                                  object_paths[next_unit], nullptr};
            slot.process = start_captured_process(args);
            if (!slot.process) {
                SDL_snprintf(error_detail, sizeof error_detail, "cannot start the compiler: %s", SDL_GetError());
                compile_failed = true;
                break;
            }
            slot.unit_index = next_unit;
            slot.head_length = 0;
            slot.head[0] = '\0';
            ++next_unit;
        }

        // Poll phase: one non-blocking read and one non-blocking wait per busy slot.
        for (int s = 0; s < job_count; ++s) {
            CompileSlot &slot = slots[s];
            if (!slot.process)
                continue;
            drain_output(slot);
            int exit_code = -1;
            if (!SDL_WaitProcess(slot.process, false, &exit_code))
                continue;
            drain_output(slot);  // what it wrote just before it ended
            if (exit_code != 0) {
                SDL_snprintf(error_detail, sizeof error_detail, "%s: %s", compile_unit_names[slot.unit_index],
                             slot.head);
                compile_failed = true;
            }
            SDL_DestroyProcess(slot.process);
            slot.process = nullptr;

            ++ended_count;
            set_progress(ended_count * 0.9 / unit_count);
            char counter[256];
            SDL_snprintf(counter, sizeof counter, "compiled %d of %d parts", ended_count, unit_count);
            set_status(nullptr, counter);
        }

        SDL_Delay(50);
        compile_cycles.fetch_add(1, std::memory_order_relaxed);
        if (ended_count >= unit_count || compile_failed)
            break;
    }

    // Compilers still running after a failure finish on their own; their
    // output is still read away, so none can stall on a full pipe meanwhile.
    for (;;) {
        bool running = false;
        for (int s = 0; s < job_count; ++s) {
            CompileSlot &slot = slots[s];
            if (!slot.process)
                continue;
            drain_output(slot);
            if (SDL_WaitProcess(slot.process, false, nullptr)) {
                SDL_DestroyProcess(slot.process);
                slot.process = nullptr;
            } else {
                running = true;
            }
        }
        if (!running)
            break;
        SDL_Delay(10);
    }

    if (compile_failed) {
        set_status("Compiling failed", error_detail);
        return 0;
    }
    return 1;
}

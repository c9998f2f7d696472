// Runs the compilation stage once on a prepared user folder (build/gen filled)
// with a given bundle, and prints its wall time.
//   compile-bench-driver <bundle folder> <user folder>
#include <SDL3/SDL.h>

#include "compile.h"
#include "process_runner.h"
#include "roots.h"
#include "status.h"

int main(int argc, char **argv)
{
    if (argc != 3) {
        SDL_Log("usage: compile-bench-driver <bundle folder> <user folder>");
        return 2;
    }
    status_lock = SDL_CreateMutex();
    SDL_strlcpy(bundle_dir, argv[1], sizeof bundle_dir);
    SDL_strlcpy(user_dir, argv[2], sizeof user_dir);

    const Uint64 start = SDL_GetTicksNS();
    const int ok = compile_units();
    const double seconds = static_cast<double>(SDL_GetTicksNS() - start) / 1e9;
    if (!ok) {
        SDL_Log("compile failed: %s", error_detail);
        return 1;
    }
    SDL_Log("compiled %d units with %d jobs in %.3f s", unit_count, job_count, seconds);
    return 0;
}

#include "headless.h"

#include <SDL3/SDL.h>

int run_headless(const char *, bool, bool, char **)
{
    SDL_Log("setup failed: headless setup is not built yet: ");
    return 1;
}

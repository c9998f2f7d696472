// Test entry: the status lock exists before any test, as start-up makes it.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include "status.h"

int main(int argc, char **argv)
{
    status_lock = SDL_CreateMutex();
    // SDL sets up its clock (and the property store behind it) on first use;
    // done here, as SDL_Init does in the launcher, a test's threads never race
    // to do it first.
    SDL_GetTicks();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// Test entry: the status lock exists before any test, as start-up makes it.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include "status.h"

int main(int argc, char **argv)
{
    status_lock = SDL_CreateMutex();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

/* The translated program's entry in the stand-in game that the Windows
 * stand-in toolchain hands out as its link result (it compiles nothing). */
#include "rallox_runtime.h"

int game_main(int argc, char **argv)
{
    (void)argv;
    rt_trace((uint32_t)argc);
    return 0;
}

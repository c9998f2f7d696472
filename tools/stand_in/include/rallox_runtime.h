/* What the runtime offers the translated code, and what it expects of it. */
#pragma once
#include <stdint.h>

static inline uint32_t rt_rotl(uint32_t value, int shift)
{
    return (value << (shift & 31)) | (value >> ((32 - shift) & 31));
}

/* Keeps a value the game computed, so the work can't be optimised away. */
void rt_trace(uint32_t value);

/* The translated program's entry, called by the runtime's main. */
int game_main(int argc, char **argv);

/* Stand-in game runtime: main runs the translated entry, then leaves one
 * line with its arguments in the file named by RALLOX_STANDIN_GAME_LOG, so a
 * test sees that the built game really ran. */
#include <stdio.h>
#include <stdlib.h>

#include "rallox_runtime.h"

void standin_platform_init(void);

static volatile uint32_t last_trace;

void rt_trace(uint32_t value) { last_trace = value; }

int main(int argc, char **argv)
{
    standin_platform_init();
    const int result = game_main(argc, argv);

    const char *log_path = getenv("RALLOX_STANDIN_GAME_LOG");
    if (log_path && *log_path) {
        /* Binary, so the line ends in LF on every platform. */
        FILE *log = fopen(log_path, "ab");
        if (log) {
            fputs("rallox", log);
            for (int i = 1; i < argc; ++i)
                fprintf(log, "\t%s", argv[i]);
            fputc('\n', log);
            fclose(log);
        }
    }
    return result;
}

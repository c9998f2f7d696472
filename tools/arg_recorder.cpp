// Stand-in for the built game: records the arguments it was started with.
//   RALLOX_TEST_ARGS_FILE  where to write them: argv[0] first, each followed by a NUL byte
//   RALLOX_TEST_GATE       optional; the file is written only once this path exists
//                          (waits up to 30 s), so a test can hold the game back
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    const char *target = std::getenv("RALLOX_TEST_ARGS_FILE");
    if (!target)
        return 2;
    if (const char *gate = std::getenv("RALLOX_TEST_GATE")) {
        struct stat info;
        for (int waited = 0; stat(gate, &info) != 0 && waited < 30000; waited += 10)
            usleep(10 * 1000);
    }

    // Written aside and renamed, so a polling test never reads half a list.
    const std::string partial = std::string(target) + ".part";
    FILE *out = std::fopen(partial.c_str(), "wb");
    if (!out)
        return 3;
    for (int i = 0; i < argc; ++i)
        std::fwrite(argv[i], 1, std::string(argv[i]).size() + 1, out);
    if (std::fclose(out) != 0)
        return 3;
    return std::rename(partial.c_str(), target) == 0 ? 0 : 3;
}

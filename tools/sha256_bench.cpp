// Benchmark driver: hashes one file with sha256_file through the chosen
// compression and prints the digest like sha256sum does.
//   sha256-bench portable|sha-ni FILE
#include <SDL3/SDL.h>

#include <cstdio>
#include <cstring>

#include "sha256.h"

int main(int argc, char **argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "portable") != 0 && std::strcmp(argv[1], "sha-ni") != 0)) {
        std::fprintf(stderr, "usage: sha256-bench portable|sha-ni FILE\n");
        return 2;
    }
    const Sha256Engine engine =
        std::strcmp(argv[1], "sha-ni") == 0 ? Sha256Engine::sha_extensions : Sha256Engine::portable;
    if (!sha256_select_engine(engine)) {
        std::fprintf(stderr, "this CPU lacks the SHA extensions\n");
        return 1;
    }
    DigestHex hex;
    if (!sha256_file(argv[2], hex)) {
        std::fprintf(stderr, "cannot open %s\n", argv[2]);
        return 1;
    }
    std::printf("%s  %s\n", hex, argv[2]);
    return 0;
}

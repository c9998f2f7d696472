// Test helper: writes a given number of bytes to stdout, then to stderr, and
// exits with a given code.
//   print-and-exit OUT_BYTES ERR_BYTES EXIT_CODE [PATTERN] [ignored...]
// stdout cycles 'a'..'z' and stderr 'A'..'Z', so the two streams and every
// offset inside them can be told apart; PATTERN is described in
// print_and_exit.h. Arguments after PATTERN are accepted and ignored.
#include <cstdio>
#include <cstdlib>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "print_and_exit.h"

int main(int argc, char **argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: print-and-exit OUT_BYTES ERR_BYTES EXIT_CODE [letters|lines|nul]\n");
        return 2;
    }
#ifdef _WIN32
    // The bytes exactly as given: no LF turned into CR LF on the way out.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    const char *pattern = argc > 4 ? argv[4] : "letters";
    const std::string out = print_and_exit_bytes(std::atol(argv[1]), 'a', pattern);
    const std::string err = print_and_exit_bytes(std::atol(argv[2]), 'A', pattern);
    // stdout is flushed whole before stderr starts, so a merged capture is
    // exactly out followed by err.
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    std::fwrite(err.data(), 1, err.size(), stderr);
    std::fflush(stderr);
    return std::atoi(argv[3]);
}

// Seed replay for builds without libFuzzer: feeds every file of the given
// folders (or the given files) to the target once, in name order. A broken
// rule aborts inside the target, so the test fails naming it and the seed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv)
{
    std::vector<std::filesystem::path> seeds;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path = argv[i];
        if (std::filesystem::is_directory(path)) {
            for (const auto &entry : std::filesystem::directory_iterator(path))
                if (entry.is_regular_file())
                    seeds.push_back(entry.path());
        } else {
            seeds.push_back(path);
        }
    }
    std::sort(seeds.begin(), seeds.end());
    // An empty or mistyped corpus folder would otherwise pass unseen.
    if (seeds.empty()) {
        std::fprintf(stderr, "replay: no seeds given\n");
        return 1;
    }
    for (const auto &seed : seeds) {
        // string(), not c_str(): on Windows a path holds wide characters.
        const std::string name = seed.string();
        std::string bytes;
        if (!read_bytes(name, &bytes)) {
            std::fprintf(stderr, "replay: cannot read %s\n", name.c_str());
            return 1;
        }
        std::fprintf(stderr, "replay: %s\n", name.c_str());
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    }
    std::fprintf(stderr, "replay: %zu seeds passed\n", seeds.size());
    return 0;
}

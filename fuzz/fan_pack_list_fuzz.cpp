// The fan-pack list reader on arbitrary list files. Rules: lines are cut at
// runs of CR and LF, the last "url " line read sets the base (at most 511
// characters), a line is an entry exactly when "%64s %lld %127s" converts
// three fields, entries keep the file's order, and reading stops at the
// 16th entry, so nothing after it counts, base lines included.
#include <SDL3/SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "fan_pack.h"
#include "fuzz_support.h"

namespace {

struct Entry {
    std::string digest;
    long long size;
    std::string name;
};

struct Model {
    std::string base;
    std::vector<Entry> entries;
};

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

Model read_model(const std::string &input)
{
    const std::string text = input.substr(0, input.find('\0'));
    Model model;
    size_t start = 0;
    while (start < text.size() && model.entries.size() < 16) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty())
            continue;  // a run of line ends is one separator
        if (line.compare(0, 4, "url ") == 0) {
            model.base = line.substr(4, 511);
            continue;
        }
        // Whether a line is an entry is SDL_sscanf's to say; the reader's
        // part is which lines it asks and where the fields go.
        char digest[65] = "", name[128] = "";
        long long size = 0;
        if (SDL_sscanf(line.c_str(), "%64s %lld %127s", digest, &size, name) == 3)
            model.entries.push_back({digest, size, name});
    }
    return model;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The reader gets the text as SDL_LoadFile leaves it: NUL-terminated.
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    const Model model = read_model(std::string(text.data(), size));

    FanPackList list;
    std::memset(&list, 0xA5, sizeof list);  // nothing may survive from before the read
    read_fan_pack_list(text.data(), &list);

    FUZZ_RULE(list.entry_count >= 0 && list.entry_count <= 16, "a list holds at most 16 entries");
    FUZZ_RULE(std::strlen(list.base_url) <= 511, "the base holds at most 511 characters");
    FUZZ_RULE(list.base_url == model.base, "the base is the rest of the last \"url \" line read, or empty");
    FUZZ_RULE(list.entry_count == static_cast<int>(model.entries.size()),
              "every line that converts three fields is an entry, up to the 16th");
    for (int i = 0; i < list.entry_count; ++i) {
        const FanPackEntry &entry = list.entries[i];
        const Entry &expected = model.entries[i];
        FUZZ_RULE(std::strlen(entry.digest) <= 64, "a digest holds at most 64 characters");
        FUZZ_RULE(std::strlen(entry.archive_name) >= 1 && std::strlen(entry.archive_name) <= 127,
                  "a name holds 1 to 127 characters");
        for (const char *p = entry.archive_name; *p; ++p)
            FUZZ_RULE(!is_space(*p), "a name is one word");
        FUZZ_RULE(expected.digest == entry.digest && expected.size == entry.size_bytes &&
                      expected.name == entry.archive_name,
                  "entries keep the file's order and their three fields");
    }
    return 0;
}

// Stand-in for the translator: turns Game.exe into deterministic C sources.
//   translate.exe <Game.exe> <build description> <output folder>
// The description is a small file of Python assignments (UNITS = 12, ...);
// the sources' constants come from the executable's bytes, so another
// Game.exe gives another funcs.h, and the same input gives the same bytes.
//
// For tests, on Linux:
//   RALLOX_STANDIN_TRANSLATE_HELD  a file: the translator first starts a
//       helper of its own ("translate.exe held-helper <file> <output
//       folder>"), which lets go of the translator's output and stays for
//       at most 120 s, or until RALLOX_STANDIN_TRANSLATE_GATE exists. Each
//       appends one line to the file: its role, its pid, and the SigBlk and
//       SigIgn masks of /proc/self/status as it started; the translator
//       writes its line once the helper's is there.
//   RALLOX_STANDIN_TRANSLATE_GATE  a file: with HELD set, the translator
//       itself waits for it too (at most 120 s) before it translates.
//   RALLOX_STANDIN_TRANSLATE_ORPHANS  a number N: first of all the
//       translator leaves N helpers to whoever takes orphans, as a daemon's
//       double start does: each is started by a child of the translator's
//       that ends at once ("translate.exe orphan-helper <gate>"). Each lets
//       go of the translator's output and ends once
//       RALLOX_STANDIN_TRANSLATE_ORPHAN_GATE exists (at most 120 s).
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#endif

namespace {

#ifndef _WIN32
// The value of a "Name:\tvalue" line of /proc/self/status; "?" when missing.
std::string status_field(const std::string &status, const std::string &name)
{
    const size_t at = status.find("\n" + name + ":");
    if (at == std::string::npos)
        return "?";
    const size_t begin = status.find_first_not_of(" \t", at + name.size() + 2);
    return begin == std::string::npos ? "?" : status.substr(begin, status.find('\n', begin) - begin);
}

// "<role> <pid> <SigBlk> <SigIgn>", appended in one write.
void record_start(const char *record, const char *role, const std::string &status)
{
    const std::string line = std::string(role) + " " + std::to_string(getpid()) + " " + status_field(status, "SigBlk") +
                             " " + status_field(status, "SigIgn") + "\n";
    const int fd = open(record, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        std::perror("translate: record");
    close(fd);
}

void wait_for_file(const char *gate)
{
    struct stat info;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < limit && !(gate && *gate && stat(gate, &info) == 0))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void wait_for_gate() { wait_for_file(std::getenv("RALLOX_STANDIN_TRANSLATE_GATE")); }

// A helper lets go of the output, which the launcher reads to its end.
void let_go_of_output()
{
    const int null = open("/dev/null", O_RDWR);
    for (int fd : {0, 1, 2})
        dup2(null, fd);
}

// The translator's own child, as a real one's helper: it runs on by itself.
int run_held_helper(const char *record, const std::string &status)
{
    record_start(record, "helper", status);
    let_go_of_output();
    wait_for_gate();
    return 0;
}

// In a child: this program again, in the helper's role of args.
[[noreturn]] void become_helper(const char **args)
{
    args[0] = "/proc/self/exe";
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        self[length] = '\0';
        args[0] = self;
    }
    execv(args[0], const_cast<char **>(args));
    _exit(127);
}

void start_held_helper(const char *record, const char *out_dir)
{
    if (fork() == 0) {
        const char *args[] = {nullptr, "held-helper", record, out_dir, nullptr};
        become_helper(args);
    }
}

void leave_orphans(int count, const char *gate)
{
    for (int k = 0; k < count; ++k) {
        const pid_t middle = fork();
        if (middle == 0) {
            if (fork() == 0) {
                const char *args[] = {nullptr, "orphan-helper", gate ? gate : "", nullptr};
                become_helper(args);
            }
            _exit(0);
        }
        if (middle > 0)
            waitpid(middle, nullptr, 0);
    }
}
#endif

struct Settings {
    int units = 4;
    int funcs_per_unit = 8;
    int statements_per_func = 8;
};

bool read_bytes(const char *path, std::string &out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream data;
    data << in.rdbuf();
    out = data.str();
    return !in.bad();
}

std::string trim(const std::string &text)
{
    const size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return "";
    return text.substr(begin, text.find_last_not_of(" \t\r") - begin + 1);
}

// Only "NAME = integer" lines matter; comments, blanks and other settings are skipped.
bool parse_settings(const std::string &text, Settings &settings, std::string &error)
{
    std::map<std::string, int *> known = {{"UNITS", &settings.units},
                                          {"FUNCS_PER_UNIT", &settings.funcs_per_unit},
                                          {"STATEMENTS_PER_FUNC", &settings.statements_per_func}};
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        line = trim(line.substr(0, line.find('#')));
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const auto setting = known.find(trim(line.substr(0, equals)));
        if (setting == known.end())
            continue;
        const std::string value = trim(line.substr(equals + 1));
        char *end = nullptr;
        const long number = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || number < 0 || number > 100000) {
            error = "bad value for " + setting->first + ": " + value;
            return false;
        }
        *setting->second = static_cast<int>(number);
    }
    if (settings.units > 999) {
        error = "UNITS must be at most 999";
        return false;
    }
    if (settings.units > 0 && settings.funcs_per_unit < 1) {
        error = "FUNCS_PER_UNIT must be at least 1";
        return false;
    }
    return true;
}

uint64_t fnv1a(const std::string &bytes)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

struct Random {
    uint64_t state;
    uint32_t next()
    {
        uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return static_cast<uint32_t>((z ^ (z >> 31)) >> 16);
    }
    int below(int limit) { return static_cast<int>(next() % static_cast<uint32_t>(limit)); }
};

std::string format(const char *pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char *pattern, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return buffer;
}

std::string function_name(int unit, int func) { return format("f_%03d_%03d", unit, func); }

std::string statement(Random &random, int unit, int func)
{
    switch (random.below(7)) {
    case 0:
        return format("    a = a * 0x%08xu + (b >> %d);\n", random.next() | 1u, 1 + random.below(30));
    case 1:
        return format("    b ^= rt_rotl(a + 0x%08xu, %d);\n", random.next(), 1 + random.below(30));
    case 2:
        return format("    if ((c & 0x%xu) != 0) {\n        a += b;\n    } else {\n        c ^= 0x%08xu;\n    }\n",
                      random.next(), random.next());
    case 3:
        return format("    c = c + game_image_words[%d] * 0x%08xu;\n", random.below(16), random.next());
    case 4:
        return format(
            "    for (int i = 0; i < %d; ++i) {\n        a = a * 3u + (uint32_t)i;\n        b ^= a >> %d;\n    }\n",
            2 + random.below(6), 1 + random.below(20));
    case 5:
        if (func > 0)
            return format("    if (a > 0x%08xu)\n        b = %s(b ^ c);\n", random.next(),
                          function_name(unit, random.below(func)).c_str());
        return format("    if (a == 0x%08xu)\n        game_stub(c);\n", random.next());
    default:
        return format(
            "    switch (b & 3u) {\n    case 0: a += 0x%08xu; break;\n    case 1: c -= a; break;\n"
            "    default: b = ~b; break;\n    }\n",
            random.next());
    }
}

bool write_text(const std::string &dir, const std::string &name, const std::string &text)
{
    // Below a Windows path written \\?\... only '\' separates.
    const std::string path = dir + (dir.rfind("\\\\?\\", 0) == 0 ? "\\" : "/") + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "translate: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
#ifndef _WIN32
    const std::string status = [] {
        std::string text;
        return read_bytes("/proc/self/status", text) ? text : std::string();
    }();
    if (argc == 4 && std::strcmp(argv[1], "held-helper") == 0)
        return run_held_helper(argv[2], status);
    if (argc == 3 && std::strcmp(argv[1], "orphan-helper") == 0) {
        let_go_of_output();
        wait_for_file(argv[2]);
        return 0;
    }
    if (const char *orphans = std::getenv("RALLOX_STANDIN_TRANSLATE_ORPHANS"); orphans && argc == 4)
        leave_orphans(std::atoi(orphans), std::getenv("RALLOX_STANDIN_TRANSLATE_ORPHAN_GATE"));
    if (const char *record = std::getenv("RALLOX_STANDIN_TRANSLATE_HELD"); record && *record && argc == 4) {
        start_held_helper(record, argv[3]);
        std::string lines;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < limit &&
               !(read_bytes(record, lines) && lines.find("helper ") != std::string::npos))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        record_start(record, "translator", status);
        if (const char *gate = std::getenv("RALLOX_STANDIN_TRANSLATE_GATE"); gate && *gate)
            wait_for_gate();
    }
#endif
    if (argc != 4) {
        std::fprintf(stderr, "usage: translate.exe <Game.exe> <build description> <output folder>\n");
        return 2;
    }
    std::string image, description;
    if (!read_bytes(argv[1], image)) {
        std::fprintf(stderr, "translate: cannot read %s\n", argv[1]);
        return 1;
    }
    if (!read_bytes(argv[2], description)) {
        std::fprintf(stderr, "translate: cannot read %s\n", argv[2]);
        return 1;
    }
    Settings settings;
    std::string error;
    if (!parse_settings(description, settings, error)) {
        std::fprintf(stderr, "translate: %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    const std::string out_dir = argv[3];
    const uint64_t image_hash = fnv1a(image);

    std::string header =
        "/* Translated from Game.exe. Generated: do not edit. */\n#pragma once\n#include <stdint.h>\n\n";
    header += format("#define GAME_IMAGE_SIZE %lluu\n#define GAME_IMAGE_HASH 0x%016llxull\n",
                     static_cast<unsigned long long>(image.size()), static_cast<unsigned long long>(image_hash));
    header += format("#define UNIT_COUNT %d\n#define FUNCS_PER_UNIT %d\n\n", settings.units, settings.funcs_per_unit);
    header += "extern const uint32_t game_image_words[16];\nvoid game_stub(uint32_t id);\n\n";
    for (int unit = 0; unit < settings.units; ++unit)
        for (int func = 0; func < settings.funcs_per_unit; ++func)
            header += "uint32_t " + function_name(unit, func) + "(uint32_t x);\n";
    if (!write_text(out_dir, "funcs.h", header))
        return 1;

    for (int unit = 0; unit < settings.units; ++unit) {
        Random random{image_hash ^ (0x51ed270b27ull * static_cast<uint64_t>(unit + 1))};
        std::string code =
            "/* Translated from Game.exe. Generated: do not edit. */\n#include \"rallox_runtime.h\"\n"
            "#include \"funcs.h\"\n";
        for (int func = 0; func < settings.funcs_per_unit; ++func) {
            code += "\nuint32_t " + function_name(unit, func) + "(uint32_t x)\n{\n";
            code += format("    uint32_t a = x ^ 0x%08xu, b = x + 0x%08xu, c = x * 0x%08xu;\n", random.next(),
                           random.next(), random.next() | 1u);
            for (int s = 0; s < settings.statements_per_func; ++s)
                code += statement(random, unit, func);
            code += "    return a ^ b ^ c;\n}\n";
        }
        if (!write_text(out_dir, format("code_%03d.c", unit), code))
            return 1;
    }

    std::string table =
        "/* Translated from Game.exe. Generated: do not edit. */\n#include \"rallox_runtime.h\"\n"
        "#include \"funcs.h\"\n\nconst uint32_t game_image_words[16] = {\n";
    for (int word = 0; word < 16; ++word) {
        uint32_t value = 0;
        for (int byte = 0; byte < 4; ++byte) {
            const size_t at = static_cast<size_t>(word * 4 + byte);
            value |= static_cast<uint32_t>(at < image.size() ? static_cast<unsigned char>(image[at]) : 0) << (8 * byte);
        }
        table += format("    0x%08xu,\n", value);
    }
    table += "};\n\n";
    if (settings.units > 0) {
        table += "static uint32_t (*const unit_entries[UNIT_COUNT])(uint32_t) = {\n";
        for (int unit = 0; unit < settings.units; ++unit)
            table += "    " + function_name(unit, settings.funcs_per_unit - 1) + ",\n";
        table += "};\n\n";
    }
    table += "int game_main(int argc, char **argv)\n{\n    (void)argv;\n    uint32_t value = (uint32_t)argc;\n";
    if (settings.units > 0)
        table += "    for (int unit = 0; unit < UNIT_COUNT; ++unit)\n        value = unit_entries[unit](value);\n";
    table += "    rt_trace(value);\n    return 0;\n}\n";
    if (!write_text(out_dir, "table.c", table))
        return 1;

    const std::string stubs =
        "/* Translated from Game.exe. Generated: do not edit. */\n#include \"rallox_runtime.h\"\n"
        "#include \"funcs.h\"\n\nuint32_t game_stub_calls;\n\n"
        "void game_stub(uint32_t id)\n{\n    game_stub_calls += id | 1u;\n}\n";
    if (!write_text(out_dir, "stubs.c", stubs))
        return 1;
    std::printf("translated %zu bytes into %d units\n", image.size(), settings.units);
    return 0;
}

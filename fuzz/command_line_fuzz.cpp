// The command-line scan on arbitrary argument lists: the input's NUL bytes
// separate the arguments after the program's own. Checked against a model
// that marks first which arguments "--setup-from" consumes, then reads the
// flags from the others: the source is the last consumed argument (the
// argument itself, whatever it holds), a closing "--setup-from" consumes
// nothing, and options are whole, case-sensitive matches. argv is left as
// it was, since the game receives it unchanged.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "startup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<std::string> args = {"rallox-launcher"};
    if (size > 0) {
        const std::string input(reinterpret_cast<const char *>(data), size);
        size_t start = 0;
        for (;;) {
            const size_t end = input.find('\0', start);
            args.push_back(input.substr(start, end - start));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }
    std::vector<std::vector<char>> storage;
    for (const std::string &arg : args)
        storage.emplace_back(arg.c_str(), arg.c_str() + arg.size() + 1);
    std::vector<char *> argv;
    for (std::vector<char> &arg : storage)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(args.size());

    const CommandLine options = parse_command_line(argc, argv.data());

    std::vector<bool> consumed(args.size(), false);
    for (size_t i = 1; i + 1 < args.size(); ++i)
        if (!consumed[i] && args[i] == "--setup-from")
            consumed[i + 1] = true;
    int source = -1;
    bool force_window = false, fan_pack = false, no_launch = false;
    for (size_t i = 1; i < args.size(); ++i) {
        if (consumed[i])
            source = static_cast<int>(i);
        else if (args[i] == "--setup")
            force_window = true;
        else if (args[i] == "--fan-pack")
            fan_pack = true;
        else if (args[i] == "--no-launch")
            no_launch = true;
    }

    FUZZ_RULE(options.source_arg == (source < 0 ? nullptr : argv[source]),
              "the source is the argument after the last \"--setup-from\" that has one");
    FUZZ_RULE(options.force_window == force_window, "\"--setup\" is seen unless it is a source");
    FUZZ_RULE(options.fan_pack == fan_pack, "\"--fan-pack\" is seen unless it is a source");
    FUZZ_RULE(options.no_launch == no_launch, "\"--no-launch\" is seen unless it is a source");
    for (size_t i = 0; i < args.size(); ++i)
        FUZZ_RULE(argv[i] == storage[i].data() && args[i] == argv[i], "the scan leaves the arguments as they were");
    return 0;
}

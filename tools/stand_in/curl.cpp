// Stand-in for curl where the system has none (Wine; Windows ships its own),
// for file:// bases only:
//   curl -fsSL --retry 3 -o FILE URL    the fan-pack job's argument vector
// Its arguments arrive through the ANSI code page, as the system's curl's do.
// URL is file://PATH, file:///PATH or file://localhost/PATH, with PATH
// percent-decoded; "/C:/..." is taken as the drive path "C:/...". Exit codes
// and messages as curl's: 37 when the file can't be read, 23 when the output
// can't be written, 1 for anything else.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "../utf8_path.h"
#include "ansi_args.h"

namespace {

int fail(int code, const std::string &message)
{
    std::fprintf(stderr, "curl: (%d) %s\n", code, message.c_str());
    return code;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string file_url_path(const std::string &url)
{
    std::string rest = url.substr(std::strlen("file://"));
    if (rest.rfind("localhost/", 0) == 0)
        rest.erase(0, std::strlen("localhost"));
    if (rest.size() >= 3 && rest[0] == '/' && rest[2] == ':')
        rest.erase(0, 1);
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == '%' && i + 2 < rest.size() && hex_digit(rest[i + 1]) >= 0 && hex_digit(rest[i + 2]) >= 0) {
            path += static_cast<char>(hex_digit(rest[i + 1]) * 16 + hex_digit(rest[i + 2]));
            i += 2;
        } else {
            path += rest[i];
        }
    }
    return path;
}

}  // namespace

int main(int argc, char **argv)
{
    const std::vector<std::string> args = arguments_as_received(argc, argv);
    const bool fan_pack_arguments = args.size() == 7 && args[1] == "-fsSL" && args[2] == "--retry" && args[4] == "-o";
    if (!fan_pack_arguments) {
        std::fprintf(stderr, "usage: curl -fsSL --retry N -o FILE URL\n");
        return 2;
    }
    const std::string output = args[5], url = args[6];
    if (url.rfind("file://", 0) != 0)
        return fail(1, "Protocol \"" + url.substr(0, url.find(':')) + "\" not supported by this stand-in");

    const std::string path = file_url_path(url);
    std::ifstream in(utf8_path(path), std::ios::binary);
    if (!in)
        return fail(37, "Couldn't open file " + path);
    std::ofstream out(utf8_path(output), std::ios::binary | std::ios::trunc);
    if (!out)
        return fail(23, "Failure writing output to destination");
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        if (!out.write(buffer, in.gcount()))
            return fail(23, "Failure writing output to destination");
    }
    if (in.bad())
        return fail(37, "Couldn't read file " + path);
    return out.flush() ? 0 : fail(23, "Failure writing output to destination");
}

// Stand-in for curl where the system has none (Wine; Windows ships its own),
// for file:// bases only:
//   curl -fsSL --retry 3 -o FILE URL    the fan-pack job's argument vector
// URL is file://PATH, file:///PATH or file://localhost/PATH, with PATH
// percent-decoded; "/C:/..." is taken as the drive path "C:/...". Exit codes
// and messages as curl's: 37 when the file can't be read, 23 when the output
// can't be written, 1 for anything else.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "../utf8_path.h"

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
    const bool fan_pack_arguments = argc == 7 && std::strcmp(argv[1], "-fsSL") == 0 &&
                                    std::strcmp(argv[2], "--retry") == 0 && std::strcmp(argv[4], "-o") == 0;
    if (!fan_pack_arguments) {
        std::fprintf(stderr, "usage: curl -fsSL --retry N -o FILE URL\n");
        return 2;
    }
    const std::string output = argv[5], url = argv[6];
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

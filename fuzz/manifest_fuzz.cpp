// The manifest loader, path resolution and the copy check on arbitrary
// manifests over a small real copy of the game. Rules: the table holds
// exactly the lines of 67 bytes or more (digest = first 64 bytes, path =
// from byte 66, cut to 255), a read manifest is not read again, no path
// resolves outside its root, resolution matches a model that walks the
// folders itself, and the check passes, fails or copies exactly as the
// entries in order say, writing nothing outside <user_dir>/game.
#include <SDL3/SDL.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "copy_check.h"
#include "folder_listings.h"
#include "folders.h"
#include "fuzz_support.h"
#include "manifest.h"
#include "roots.h"
#include "sha256.h"
#include "status.h"

namespace fs = std::filesystem;

namespace {

std::string root;      // the user's copy, only read
std::string game_dir;  // <user_dir>/game, emptied before every check

// A copy with letter-case twins, a blank and a non-ASCII name, and
// neighbours that no manifest path may reach.
void make_tree()
{
    const std::string &scratch = scratch_dir();
    SDL_strlcpy(bundle_dir, (scratch + "/bundle").c_str(), sizeof bundle_dir);
    SDL_strlcpy(user_dir, (scratch + "/user").c_str(), sizeof user_dir);
    SDL_strlcpy(version_line, "fuzz 1.0", sizeof version_line);
    root = scratch + "/copy";
    game_dir = scratch + "/user/game";
    write_bytes(root + "/Game.exe", "game");
    write_bytes(root + "/Data/Cars/car.dat", "car");
    write_bytes(root + "/Data/empty.bin", "");
    write_bytes(root + "/data/other.txt", "lower");
    write_bytes(root + "/Maps/track one.trk", "track");
    write_bytes(root + "/\xc3\x84rger.txt", "umlaut");
    write_bytes(scratch + "/outside/secret.txt", "secret");
    write_bytes(scratch + "/copy2/Game.exe", "game");
    fs::create_directories(user_dir);  // start-up creates it
}

// Every file and folder below dir with its bytes ("/" for a folder).
std::map<std::string, std::string> snapshot(const std::string &dir)
{
    std::map<std::string, std::string> tree;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(dir, error); !error && it != fs::end(it); it.increment(error)) {
        std::string bytes = "/";
        if (it->is_regular_file())
            read_bytes(it->path().string(), &bytes);
        tree[it->path().generic_string()] = bytes;  // '/' throughout, as game_dir is compared
    }
    return tree;
}

struct Entry {
    std::string digest;
    std::string path;
};

// The manifest's line rules, written from the format rather than the loader.
std::vector<Entry> parse_model(const std::string &input)
{
    const std::string text = input.substr(0, input.find('\0'));
    std::vector<Entry> entries;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.size() >= manifest_format::min_entry_length)
            entries.push_back(
                {line.substr(0, manifest_format::digest_length), line.substr(manifest_format::path_offset, 255)});
        start = end + 1;
    }
    return entries;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Walks the folders with the standard library: each non-empty component is
// the first listed entry equal to it without regard to case; a leading
// separator or an unmatched component leaves the file missing.
std::optional<std::string> resolve_model(const std::string &path)
{
    if (path.empty() || is_separator(path[0]))
        return std::nullopt;
    std::string current = root;
    size_t start = 0;
    while (start < path.size()) {
        size_t end = start;
        while (end < path.size() && !is_separator(path[end]))
            ++end;
        if (end > start) {
            const std::string component = path.substr(start, end - start);
            std::optional<std::string> found;
            std::error_code error;
            for (auto it = fs::directory_iterator(current, error); !error && it != fs::end(it); it.increment(error)) {
                const std::string name = it->path().filename().string();
                if (SDL_strcasecmp(name.c_str(), component.c_str()) == 0) {
                    found = name;
                    break;
                }
            }
            if (!found)
                return std::nullopt;
            current += "/" + *found;
        }
        start = end + 1;
    }
    return current;
}

void check_table(const std::string &input)
{
    const std::vector<Entry> model = parse_model(input);
    FUZZ_RULE(manifest_entries != nullptr, "a readable manifest leaves the table loaded");
    FUZZ_RULE(manifest_count == static_cast<int>(model.size()), "every line of 67 bytes or more is one entry");
    for (size_t i = 0; i < model.size(); ++i) {
        const ManifestEntry &entry = manifest_entries[i];
        FUZZ_RULE(std::strlen(entry.digest) == 64, "a digest holds 64 bytes");
        FUZZ_RULE(model[i].digest == entry.digest, "a digest is the line's first 64 bytes");
        FUZZ_RULE(std::strlen(entry.path) <= 255, "a path holds at most 255 bytes");
        FUZZ_RULE(model[i].path == entry.path, "a path is the line from byte 66, cut to 255 bytes");
    }
}

void check_resolution(const char *manifest_path)
{
    PathBuffer resolved;
    FolderListings listings;
    const bool found = resolve_game_path(listings, root.c_str(), manifest_path, resolved) == Resolved::found;
    const std::optional<std::string> model = resolve_model(manifest_path);
    FUZZ_RULE(found == model.has_value(), "a path resolves exactly when every component matches a listed entry");
    if (!found)
        return;
    FUZZ_RULE(*model == resolved, "each component resolves to the first listed entry that matches it");
    const std::string prefix = root + "/";
    FUZZ_RULE(std::strncmp(resolved, prefix.c_str(), prefix.size()) == 0, "a resolved path starts with its root");
    std::error_code error;
    // In '/' form: Windows spells canonical paths with '\'.
    const std::string real = fs::canonical(resolved, error).generic_string();
    FUZZ_RULE(!error && real.compare(0, prefix.size(), fs::canonical(root).generic_string() + "/") == 0,
              "no resolved path lies outside its root");
}

// Where the check leaves entry i's copy: below the game folder, components
// split at '/' or '\' (empty ones skipped), each taking the spelling of an
// entry the check has already made there that matches it without regard to
// case, the rest the manifest's spelling.
struct MadeEntries {
    std::vector<std::pair<std::string, std::string>> entries;  // folder, name

    std::string destination_of(const std::string &path) const
    {
        std::string destination = game_dir;
        bool on_disk = true;
        size_t start = 0;
        while (start < path.size()) {
            const size_t end = std::min(path.find_first_of("/\\", start), path.size());
            std::string name = path.substr(start, end - start);
            start = end + 1;
            if (name.empty())
                continue;
            if (on_disk) {
                on_disk = false;
                for (const auto &[folder, made] : entries) {
                    if (folder == destination && SDL_strcasecmp(made.c_str(), name.c_str()) == 0) {
                        name = made;
                        on_disk = true;
                        break;
                    }
                }
            }
            destination += "/" + name;
        }
        return destination;
    }

    void add(const std::string &destination)
    {
        for (size_t slash = destination.find('/', game_dir.size() + 1);; slash = destination.find('/', slash + 1)) {
            const std::string made = destination.substr(0, slash);
            const size_t cut = made.rfind('/');
            const std::pair<std::string, std::string> entry = {made.substr(0, cut), made.substr(cut + 1)};
            if (std::find(entries.begin(), entries.end(), entry) == entries.end())
                entries.push_back(entry);
            if (slash == std::string::npos)
                break;
        }
    }
};

// Reasons the platform's copy may refuse a checked file.
bool copy_may_fail(const std::string &destination)
{
    if (fs::is_directory(destination))
        return true;
    for (fs::path parent = fs::path(destination).parent_path(); parent.string().size() > game_dir.size();
         parent = parent.parent_path())
        if (fs::exists(parent) && !fs::is_directory(parent))
            return true;
    return false;
}

void check_copy(const std::string &scratch)
{
    std::error_code ignored;
    fs::remove_all(game_dir, ignored);
    std::map<std::string, std::string> others = snapshot(scratch);
    status.title[0] = status.detail[0] = '\0';
    status.progress = -1;

    const int result = check_game_copy(root.c_str());

    // Walk the entries as the check must: the first missing or differing
    // file ends it, a refused copy ends it, everything else is copied.
    int failed_at = -1;
    std::string title, detail;
    std::map<std::string, std::string> copies;
    MadeEntries made;
    for (int i = 0; i < manifest_count && failed_at < 0; ++i) {
        const char *path = manifest_entries[i].path;
        const std::optional<std::string> source = resolve_model(path);
        DigestHex digest;
        if (!source) {
            failed_at = i;
            title = "This isn't the GOG copy of RALLOX";
            detail = std::string(path) + " is missing: this needs the GOG release of RALLOX";
        } else if (!fs::is_regular_file(*source) || !sha256_file(source->c_str(), digest)) {
            failed_at = i;
            title = "This isn't the GOG copy of RALLOX";
            detail = std::string(path) + " is not the GOG release's (another version, or damaged)";
        } else if (result == 0 && std::strcmp(status.title, "Could not copy the game's files") == 0 &&
                   copy_may_fail(made.destination_of(path))) {
            // The copy comes before its digest, so a refused copy is reported first.
            failed_at = i;
            title = status.title;
            detail = status.detail;
        } else if (std::strcmp(digest, manifest_entries[i].digest) != 0) {
            failed_at = i;
            title = "This isn't the GOG copy of RALLOX";
            detail = std::string(path) + " is not the GOG release's (another version, or damaged)";
        } else {
            std::string bytes;
            read_bytes(*source, &bytes);
            const std::string destination = made.destination_of(path);
            copies[destination] = bytes;
            made.add(destination);
        }
    }
    FUZZ_RULE(result == (failed_at < 0 ? 1 : 0), "the check passes exactly when every entry passes in order");
    if (failed_at >= 0) {
        FUZZ_RULE(title == status.title && detail == status.detail, "the first failing entry names the failure");
        FUZZ_RULE(status.progress == double(failed_at) / double(manifest_count), "progress stays at the failing entry");
    } else {
        FUZZ_RULE(status.progress == 1.0, "a passed check ends at progress 1");
        std::string stamp;
        FUZZ_RULE(read_bytes(game_dir + "/.gog-checked", &stamp) && stamp == version_line,
                  "a passed check stamps the game folder with the version line");
    }
    for (const auto &[destination, bytes] : copies) {
        std::string copied;
        FUZZ_RULE(read_bytes(destination, &copied) && copied == bytes,
                  "every checked file is copied, into the folders the check made however the manifest spells them");
    }

    // Only the game folder may change: the copy, its neighbours and the
    // bundle stay as they were.
    std::map<std::string, std::string> after = snapshot(scratch);
    const std::string game = fs::path(game_dir).generic_string();
    std::erase_if(others, [&](const auto &item) { return item.first.rfind(game, 0) == 0; });
    std::erase_if(after, [&](const auto &item) { return item.first.rfind(game, 0) == 0; });
    FUZZ_RULE(others == after, "the check writes nothing outside the game folder");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (root.empty())
        make_tree();
    const std::string input(reinterpret_cast<const char *>(data), size);
    const std::string manifest = std::string(bundle_dir) + "/builds/gog_1_0.manifest.sha256";
    write_bytes(manifest, input);

    // The table is process-wide and loaded once: start every input unloaded.
    forget_manifest();

    const int loaded = load_manifest();
    check_table(input);
    FUZZ_RULE(loaded == (manifest_count > 0 ? 1 : 0), "the manifest serves when it holds an entry");
    if (!loaded)
        FUZZ_RULE(std::strcmp(status.title, "The download is incomplete") == 0 &&
                      std::strcmp(status.detail, "its list of the game's files is missing") == 0,
                  "a manifest without entries reports the incomplete download");

    // Read once per process: a later call neither reads the file nor
    // changes the table, even when the file has gone.
    std::filesystem::remove(manifest);
    const ManifestEntry *table = manifest_entries;
    const int count = manifest_count;
    FUZZ_RULE(load_manifest() == loaded && manifest_entries == table && manifest_count == count,
              "a manifest is read once per process");

    for (int i = 0; i < manifest_count; ++i)
        check_resolution(manifest_entries[i].path);
    // The check hashes and copies every entry; its rules do not depend on
    // how many there are, and long manifests would slow the fuzzer down.
    if (loaded && manifest_count <= 32)
        check_copy(scratch_dir());
    return 0;
}

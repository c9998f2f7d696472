#include "copy_check.h"

#include <SDL3/SDL.h>

#include <cstring>

#include "folders.h"
#include "layout.h"
#include "paths.h"
#include "platform.h"
#include "sha256.h"
#include "status.h"

ManifestEntry *manifest_entries = nullptr;
int manifest_count = 0;

namespace {

constexpr size_t kMinEntryLine = 67;  // 64 digest digits, 2 unchecked bytes, at least 1 path byte
constexpr int kFirstRoom = 128;

void fail_manifest_missing()
{
    set_status("The download is incomplete", "its list of the game's files is missing");
}

// A table that cannot be created or grown is dropped whole: checking against
// a partial list would pass a copy that was never fully checked.
void fail_out_of_memory(char *text)
{
    SDL_free(manifest_entries);
    manifest_entries = nullptr;
    manifest_count = 0;
    SDL_free(text);
    set_status("Could not read the list of the game's files", SDL_GetError());
}

constexpr char copy_failed[] = "Could not copy the game's files";

void fail_entry(const char *format, const char *path)
{
    char detail[512];
    SDL_snprintf(detail, sizeof detail, format, path);
    set_status("This isn't the GOG copy of RALLOX", detail);
}

// The destination is written with '/' alone: Windows takes it as well as '\',
// and elsewhere a '\' would end up inside a file name instead of between folders.
// False when it does not fit.
bool destination_path(const char *game_dir, const char *manifest_path, PathBuffer &out)
{
    const bool whole = join_path(out, game_dir, manifest_path);
    for (char *p = out + SDL_strlen(game_dir); *p; ++p)
        if (*p == '\\')
            *p = '/';
    return whole;
}

} // namespace

int load_manifest()
{
    if (!manifest_entries) {
        PathBuffer manifest_path;
        if (!join_path(manifest_path, bundle_dir, bundle_files::manifest))
            return fail_path_too_long("The download is incomplete", manifest_path);
        char *text = static_cast<char *>(SDL_LoadFile(manifest_path, nullptr));
        if (!text) {
            fail_manifest_missing();  // the table stays unloaded, so a later call reads again
            return 0;
        }
        manifest_entries = static_cast<ManifestEntry *>(SDL_calloc(kFirstRoom, sizeof(ManifestEntry)));
        if (!manifest_entries) {
            fail_out_of_memory(text);
            return 0;
        }
        int room = kFirstRoom;
        manifest_count = 0;
        char *state = nullptr;
        for (char *line = SDL_strtok_r(text, "\r\n", &state); line; line = SDL_strtok_r(nullptr, "\r\n", &state)) {
            if (SDL_strlen(line) < kMinEntryLine)
                continue;
            if (manifest_count == room) {
                void *grown = SDL_realloc(manifest_entries, 2 * size_t(room) * sizeof(ManifestEntry));
                if (!grown) {
                    fail_out_of_memory(text);
                    return 0;
                }
                manifest_entries = static_cast<ManifestEntry *>(grown);
                room *= 2;
            }
            ManifestEntry *entry = &manifest_entries[manifest_count];
            SDL_memcpy(entry->digest, line, 64);
            entry->digest[64] = '\0';
            SDL_strlcpy(entry->path, line + 66, sizeof entry->path);
            ++manifest_count;
        }
        SDL_free(text);
    }
    // A manifest read once is never read again: an empty one fails every call.
    if (manifest_count == 0) {
        fail_manifest_missing();
        return 0;
    }
    return 1;
}

SDL_EnumerationResult SDLCALL match_name_callback(void *userdata, const char *, const char *fname)
{
    NameMatch *match = static_cast<NameMatch *>(userdata);
    if (SDL_strcasecmp(fname, match->wanted) != 0)
        return SDL_ENUM_CONTINUE;
    SDL_strlcpy(match->real_name, fname, sizeof match->real_name);
    return SDL_ENUM_SUCCESS;
}

int resolve_game_path(const char *root, const char *manifest_path, char *out)
{
    if (SDL_strlcpy(out, root, sizeof(PathBuffer)) >= sizeof(PathBuffer))
        return -1;
    const char *position = manifest_path;
    for (;;) {
        const size_t length = strcspn(position, "/\\");
        char component[256];
        SDL_strlcpy(component, position, SDL_min(length + 1, sizeof component));
        NameMatch match;
        match.wanted = component;
        match.real_name[0] = '\0';
        SDL_EnumerateDirectory(out, match_name_callback, &match);
        // An empty, "." or ".." component matches no listed entry, so nothing
        // outside the root can be reached.
        if (match.real_name[0] == '\0')
            return 0;
        PathBuffer longer;
        const bool whole = join_path(longer, out, match.real_name);
        SDL_strlcpy(out, longer, sizeof(PathBuffer));
        if (!whole)
            return -1;
        position += length;
        while (is_path_separator(*position))
            ++position;
        if (*position == '\0')
            return 1;
    }
}

int check_game_copy(const char *root)
{
    if (!load_manifest())
        return 0;

    // Both are needed on every road, so a user folder too long for them fails
    // before any file is looked at.
    PathJoins joins;
    PathBuffer game_dir, stamp;
    joins.join(game_dir, user_dir, user_files::game);
    joins.join(stamp, game_dir, check_stamp);
    if (joins.cut)
        return fail_path_too_long(copy_failed, joins.cut);
    const bool copying = SDL_strcmp(root, game_dir) != 0;

    for (int i = 0; i < manifest_count; ++i) {
        const ManifestEntry &entry = manifest_entries[i];
        set_progress(double(i) / double(manifest_count));
        set_status("Checking your copy of RALLOX", entry.path);

        PathBuffer resolved;
        const int found = resolve_game_path(root, entry.path, resolved);
        if (found < 0)
            return fail_path_too_long(copy_failed, resolved);
        if (found == 0) {
            fail_entry("%s is missing: this needs the GOG release of RALLOX", entry.path);
            return 0;
        }
        DigestHex digest;
        if (!sha256_file(resolved, digest) || SDL_strcmp(digest, entry.digest) != 0) {
            fail_entry("%s is not the GOG release's (another version, or damaged)", entry.path);
            return 0;
        }
        if (!copying)
            continue;

        PathBuffer destination;
        if (!destination_path(game_dir, entry.path, destination))
            return fail_path_too_long(copy_failed, destination);
        PathBuffer folder;
        SDL_strlcpy(folder, destination, sizeof folder);
        if (char *last = SDL_strrchr(folder, '/'))
            *last = '\0';
        create_dirs(folder);
        // SDL_CopyFile truncates its destination first, so a file copied onto
        // itself (the game folder under another spelling) would be lost.
        if (same_file(resolved, destination))
            continue;
        if (!SDL_CopyFile(resolved, destination)) {
            set_status(copy_failed, SDL_GetError());
            return 0;
        }
    }

    SDL_SaveFile(stamp, version_line, SDL_strlen(version_line));
    set_progress(1.0);
    return 1;
}

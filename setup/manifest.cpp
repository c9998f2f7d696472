#include "manifest.h"

#include <SDL3/SDL.h>

#include "layout.h"
#include "paths.h"
#include "status.h"

ManifestEntry *manifest_entries = nullptr;
int manifest_count = 0;

namespace {

constexpr char download_incomplete[] = "The download is incomplete";
constexpr int first_room = 128;

void fail_manifest_missing() { set_status(download_incomplete, "its list of the game's files is missing"); }

// A table that cannot be created or grown is dropped whole: checking against
// a partial list would pass a copy that was never fully checked.
void fail_out_of_memory(char *text)
{
    forget_manifest();
    SDL_free(text);
    set_status("Could not read the list of the game's files", SDL_GetError());
}

// Makes room for one more entry. False when the table cannot grow.
bool make_room(int &room)
{
    if (manifest_count < room)
        return true;
    void *grown = SDL_realloc(manifest_entries, 2 * size_t(room) * sizeof(ManifestEntry));
    if (!grown)
        return false;
    manifest_entries = static_cast<ManifestEntry *>(grown);
    room *= 2;
    return true;
}

// Fills the table from the file's text (cut up in place). False when the
// table could not be allocated; the text is freed either way.
bool read_manifest_text(char *text)
{
    manifest_entries = static_cast<ManifestEntry *>(SDL_calloc(first_room, sizeof(ManifestEntry)));
    if (!manifest_entries) {
        fail_out_of_memory(text);
        return false;
    }
    int room = first_room;
    manifest_count = 0;
    char *state = nullptr;
    for (char *line = SDL_strtok_r(text, "\r\n", &state); line; line = SDL_strtok_r(nullptr, "\r\n", &state)) {
        ManifestEntry entry;
        if (!read_manifest_line(line, &entry))
            continue;
        if (!make_room(room)) {
            fail_out_of_memory(text);
            return false;
        }
        manifest_entries[manifest_count++] = entry;
    }
    SDL_free(text);
    return true;
}

}  // namespace

bool read_manifest_line(const char *line, ManifestEntry *entry)
{
    if (SDL_strlen(line) < manifest_format::min_entry_length)
        return false;
    SDL_memcpy(entry->digest, line, manifest_format::digest_length);
    entry->digest[manifest_format::digest_length] = '\0';
    SDL_strlcpy(entry->path, line + manifest_format::path_offset, sizeof entry->path);
    return true;
}

int load_manifest()
{
    if (!manifest_entries) {
        PathBuffer manifest_path;
        if (!join_path(manifest_path, bundle_dir, bundle_files::manifest))
            return fail_path_too_long(download_incomplete, manifest_path);
        char *text = static_cast<char *>(SDL_LoadFile(manifest_path, nullptr));
        if (!text) {
            fail_manifest_missing();  // the table stays unloaded, so a later call reads again
            return 0;
        }
        if (!read_manifest_text(text))
            return 0;
    }
    // A manifest read once is never read again: an empty one fails every call.
    if (manifest_count == 0) {
        fail_manifest_missing();
        return 0;
    }
    return 1;
}

void forget_manifest()
{
    SDL_free(manifest_entries);
    manifest_entries = nullptr;
    manifest_count = 0;
}

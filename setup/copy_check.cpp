#include "copy_check.h"

#include <SDL3/SDL.h>

#include <cstring>

#include "folder_listings.h"
#include "folders.h"
#include "layout.h"
#include "manifest.h"
#include "paths.h"
#include "platform.h"
#include "sha256.h"
#include "stamps.h"
#include "status.h"

namespace {

constexpr char copy_failed[] = "Could not copy the game's files";

int fail_entry(const char *format, const char *path)
{
    char detail[512];
    SDL_snprintf(detail, sizeof detail, format, path);
    set_status("This isn't the GOG copy of RALLOX", detail);
    return 0;
}

int fail_missing(const char *path) { return fail_entry("%s is missing: this needs the GOG release of RALLOX", path); }
int fail_wrong_file(const char *path)
{
    return fail_entry("%s is not the GOG release's (another version, or damaged)", path);
}

int fail_copy(const char *error)
{
    set_status(copy_failed, error);
    return 0;
}

// The next path component: the run of bytes up to a separator, cut to 255.
size_t next_component(const char *position, char (&component)[256])
{
    const size_t length = strcspn(position, "/\\");
    SDL_strlcpy(component, position, SDL_min(length + 1, sizeof component));
    return length;
}

const char *skip_separators(const char *position)
{
    while (is_path_separator(*position))
        ++position;
    return position;
}

// Where a listed file goes below the game folder. Each component takes the
// spelling of an entry already there that matches it without regard to case,
// so that one folder is never split in two however the manifest spells it
// (the game is written for a file system that ignores case); the components
// from the first one with no such entry on take the manifest's spelling and
// are yet to be made. Joined with '/' alone (join_path): Windows takes it as
// well as '\', and elsewhere a '\' would end up inside a file name; only
// below a \\?\ root, which takes no '/', is every separator '\'.
struct Destination {
    PathBuffer path;    ///< the file
    PathBuffer folder;  ///< the folder it goes into
    size_t ends[128];   ///< where each component ends in path (255 bytes hold at most 128)
    int count = 0;      ///< components
    int existing = 0;   ///< leading components found on disk; count: the file's name exists
};

// False when the path does not fit; path then holds its beginning.
bool resolve_destination(FolderListings &listings, const char *game_dir, const char *manifest_path, Destination &out)
{
    SDL_strlcpy(out.path, game_dir, sizeof out.path);
    bool on_disk = true;
    for (const char *position = skip_separators(manifest_path); *position;) {
        char component[256];
        const size_t length = next_component(position, component);
        const char *name = component;
        if (on_disk) {
            if (const char *real_name = find_name(folder_listing(listings, out.path), component)) {
                name = real_name;
                ++out.existing;
            } else {
                on_disk = false;
            }
        }
        PathBuffer longer;
        const bool whole = join_path(longer, out.path, name);
        SDL_strlcpy(out.path, longer, sizeof out.path);
        if (!whole)
            return false;
        out.ends[out.count++] = SDL_strlen(out.path);
        position = skip_separators(position + length);
    }
    SDL_strlcpy(out.folder, out.path, sizeof out.folder);
    out.folder[out.count > 1 ? out.ends[out.count - 2] : SDL_strlen(game_dir)] = '\0';
    return true;
}

// Makes the folders that the destination names and the disk does not hold yet.
// Failures go unreported: the copy into a folder that is not there fails.
void make_destination_folders(FolderListings &listings, const char *game_dir, const Destination &dest)
{
    FolderListing &game = folder_listing(listings, game_dir);
    if (!game.listed) {
        create_dirs(game_dir);
        game.listed = true;
    }
    PathBuffer parent, folder;
    SDL_strlcpy(parent, game_dir, sizeof parent);
    for (int k = 0; k + 1 < dest.count; ++k) {
        SDL_strlcpy(folder, dest.path, dest.ends[k] + 1);
        if (k >= dest.existing) {
            SDL_CreateDirectory(folder);
            add_folder(listings, parent, folder, folder + SDL_strlen(parent) + 1);
        }
        SDL_strlcpy(parent, folder, sizeof parent);
    }
}

int hash_matches(const char *path, const ManifestEntry &entry)
{
    DigestHex digest;
    return sha256_file(path, digest) && SDL_strcmp(digest, entry.digest) == 0;
}

// One check's paths and what it has learnt of the two folders.
struct CopyCheck {
    const char *root;
    PathBuffer game_dir;
    PathBuffer stamp;
    bool copying;               // false: root is the game folder, checked in place
    bool game_changed = false;  // a listed file in the game folder was replaced
    // Every folder is listed once per check. Those of the game folder drop
    // what a killed copy left behind.
    FolderListings game_listings;
    FolderListings copy_listings;
    FolderListings &source_listings() { return copying ? copy_listings : game_listings; }
};

// The entry's file under root, where only a regular file (a link to one
// included) counts: a FIFO or a device would block the check or never end.
int find_source(CopyCheck &check, const ManifestEntry &entry, PathBuffer &source)
{
    switch (resolve_game_path(check.source_listings(), check.root, entry.path, source)) {
    case Resolved::too_long:
        return fail_path_too_long(copy_failed, source);
    case Resolved::missing:
        return fail_missing(entry.path);
    case Resolved::found:
        break;
    }
    SDL_PathInfo info;
    if (!SDL_GetPathInfo(source, &info) || info.type != SDL_PATHTYPE_FILE)
        return fail_wrong_file(entry.path);
    return 1;
}

// A copy that could not be made: a source that cannot be opened is a wrong
// file, as when it is hashed in place; anything else is a failed copy.
int fail_copy_made(const char *source, const ManifestEntry &entry, const char *temporary)
{
    char error[1024];
    SDL_strlcpy(error, SDL_GetError(), sizeof error);
    SDL_RemovePath(temporary);
    SDL_IOStream *opened = SDL_IOFromFile(source, "rb");
    if (!opened)
        return fail_wrong_file(entry.path);
    SDL_CloseIO(opened);
    return fail_copy(error);
}

// The file is copied under a temporary name beside its destination, the
// copy is hashed (the source is read once, and what is hashed is what
// lands), and only a copy that matches replaces the listed name. A source
// that changes meanwhile, a failed copy or a kill never leaves a wrong or
// cut file under a listed name.
int copy_verified(CopyCheck &check, const ManifestEntry &entry, const char *source, const Destination &dest)
{
    PathBuffer temporary;
    if (!join_path(temporary, dest.folder, copy_temp))
        return fail_path_too_long(copy_failed, temporary);
    make_destination_folders(check.game_listings, check.game_dir, dest);
    if (!SDL_CopyFile(source, temporary))
        return fail_copy_made(source, entry, temporary);
    // Windows's copy keeps a read-only source's attribute, which would
    // stop the next check from replacing the file.
    clear_read_only(temporary);
    DigestHex digest;
    if (!sha256_file(temporary, digest)) {
        fail_copy(SDL_GetError());
        SDL_RemovePath(temporary);
        return 0;
    }
    if (SDL_strcmp(digest, entry.digest) != 0) {
        SDL_RemovePath(temporary);
        return fail_wrong_file(entry.path);
    }
    // From the first file replaced on, the game folder is no longer the
    // copy an earlier stamp vouched for: a check that fails or is killed
    // from here on leaves no stamp, so the next start checks again.
    if (!check.game_changed) {
        drop_check_stamp(check.stamp);
        check.game_changed = true;
    }
    if (!SDL_RenamePath(temporary, dest.path)) {
        fail_copy(SDL_GetError());
        SDL_RemovePath(temporary);
        return 0;
    }
    if (dest.existing < dest.count)
        add_name(folder_listing(check.game_listings, dest.folder), dest.path + SDL_strlen(dest.folder) + 1);
    return 1;
}

int check_entry(CopyCheck &check, const ManifestEntry &entry)
{
    PathBuffer source;
    if (!find_source(check, entry, source))
        return 0;
    Destination dest;
    if (check.copying && !resolve_destination(check.game_listings, check.game_dir, entry.path, dest))
        return fail_path_too_long(copy_failed, dest.path);
    // SDL_CopyFile truncates its destination first, so a file copied onto
    // itself (the game folder under another spelling) would be lost: such
    // a file is checked where it stands.
    if (!check.copying || (dest.existing == dest.count && same_file(source, dest.path)))
        return hash_matches(source, entry) ? 1 : fail_wrong_file(entry.path);
    return copy_verified(check, entry, source, dest);
}

}  // namespace

Resolved resolve_game_path(FolderListings &listings, const char *root, const char *manifest_path, char *out)
{
    if (SDL_strlcpy(out, root, sizeof(PathBuffer)) >= sizeof(PathBuffer))
        return Resolved::too_long;
    for (const char *position = manifest_path;;) {
        char component[256];
        const size_t length = next_component(position, component);
        // An empty, "." or ".." component matches no listed entry, so nothing
        // outside the root can be reached.
        const char *real_name = find_name(folder_listing(listings, out), component);
        if (!real_name)
            return Resolved::missing;
        PathBuffer longer;
        const bool whole = join_path(longer, out, real_name);
        SDL_strlcpy(out, longer, sizeof(PathBuffer));
        if (!whole)
            return Resolved::too_long;
        position = skip_separators(position + length);
        if (*position == '\0')
            return Resolved::found;
    }
}

int check_game_copy(const char *root)
{
    if (!load_manifest())
        return 0;

    // Both are needed on every road, so a user folder too long for them fails
    // before any file is looked at.
    CopyCheck check;
    PathJoins joins;
    joins.join(check.game_dir, user_dir, user_files::game);
    joins.join(check.stamp, check.game_dir, check_stamp);
    if (joins.cut)
        return fail_path_too_long(copy_failed, joins.cut);
    check.root = root;
    check.copying = SDL_strcmp(root, check.game_dir) != 0;
    check.game_listings.leftover = copy_temp;

    for (int i = 0; i < manifest_count; ++i) {
        set_progress(double(i) / double(manifest_count));
        set_status("Checking your copy of RALLOX", manifest_entries[i].path);
        if (!check_entry(check, manifest_entries[i]))
            return 0;
    }

    write_check_stamp(check.stamp);
    set_progress(1.0);
    return 1;
}

#include "plain_tree.h"

#include <SDL3/SDL.h>

#include <vector>

#include "paths.h"
#include "platform.h"
#include "roots.h"

namespace {

struct Folder {
    std::string path;   ///< as the system opens it
    std::string shown;  ///< as the result names it
};

struct TreeWalk {
    bool remove_not_plain;
    std::vector<Folder> pending;  ///< found, not yet listed
    Folder listing;               ///< the folder being listed
    TreeCheck result = {TreeState::plain, {}};

    // A failed removal goes first: it names what is left in the tree.
    void note(TreeState state, const std::string &shown)
    {
        if (result.state == TreeState::plain ||
            (state == TreeState::not_removed && result.state != TreeState::not_removed))
            result = {state, shown};
    }
};

TreeState entry_state(const char *path, bool *folder)
{
    *folder = false;
    // Links first: the path information below follows them.
    if (path_is_link(path))
        return TreeState::not_plain;
    SDL_PathInfo info;
    if (!SDL_GetPathInfo(path, &info))
        return TreeState::unchecked;
    *folder = info.type == SDL_PATHTYPE_DIRECTORY;
    return info.type == SDL_PATHTYPE_OTHER ? TreeState::not_plain : TreeState::plain;
}

SDL_EnumerationResult SDLCALL visit_entry(void *data, const char *, const char *name)
{
    TreeWalk &walk = *static_cast<TreeWalk *>(data);
    const std::string shown = walk.listing.shown + "/" + name;
    // The link test reads at most a PathBuffer: a longer path could hide one.
    PathBuffer path;
    bool folder = false;
    const TreeState state =
        join_path(path, walk.listing.path.c_str(), name) ? entry_state(path, &folder) : TreeState::unchecked;
    if (folder)
        walk.pending.push_back({path, shown});
    if (state == TreeState::not_plain && walk.remove_not_plain && !SDL_RemovePath(path))
        walk.note(TreeState::not_removed, shown);
    else if (state != TreeState::plain)
        walk.note(state, shown);
    return SDL_ENUM_CONTINUE;
}

}  // namespace

TreeCheck check_plain_tree(const char *folder, const char *shown_root, bool remove_not_plain)
{
    // Folders are listed one after another, not nested: a deep tree holds no
    // listing open per level and needs no stack per level.
    TreeWalk walk = {.remove_not_plain = remove_not_plain, .pending = {{folder, shown_root}}, .listing = {}};
    while (!walk.pending.empty()) {
        walk.listing = std::move(walk.pending.back());
        walk.pending.pop_back();
        give_owner_folder_rights(walk.listing.path.c_str());
        if (!SDL_EnumerateDirectory(walk.listing.path.c_str(), visit_entry, &walk))
            walk.note(TreeState::unchecked, walk.listing.shown);
    }
    return walk.result;
}

#pragma once
// Looks at what a folder tree holds, without following links: whether it is
// only regular files and folders. The fan pack checks what tar made this
// way rather than reading the archive, so any format tar extracts is fine
// and no second reading of it can disagree with tar's. Any thread, over a
// tree that nothing else changes meanwhile.
#include <string>

enum class TreeState {
    plain,        ///< only regular files (hard links too) and folders
    not_plain,    ///< a symbolic link, a junction, a FIFO, a device, a socket or another kind
    unchecked,    ///< a folder that can't be listed, an entry whose kind can't be told, or
                  ///< a path too long for a PathBuffer (it can't be told from a link)
    not_removed,  ///< not plain, and still there after its removal failed
};

struct TreeCheck {
    TreeState state;
    std::string first;  ///< the entry that set state: shown_root, '/' and the names below it
};

/// Walks every entry below folder, never entering a link (folder itself may
/// be one: the walk starts inside it). Each folder gets its owner's rights
/// back before it is listed (give_owner_folder_rights), so that the modes an
/// archive gave its folders hide nothing from the walk and stop no removal.
/// With remove_not_plain each entry that is not plain is removed, a link
/// itself and never what it points at. Returns the first entry that is
/// still there after its removal failed, else the first that was not plain
/// or could not be checked (the whole tree is walked all the same), else
/// plain. A folder that can't be listed, folder included, is unchecked: it
/// may hide a link.
TreeCheck check_plain_tree(const char *folder, const char *shown_root, bool remove_not_plain);

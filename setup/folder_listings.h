#pragma once
// Folder listings held for the length of one copy check, so that each folder
// is listed once however many listed files lie in it, and names looked up in
// them without regard to letter case, exactly as SDL_strcasecmp compares.
// Owned by one call on one thread.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

struct FolderListing {
    bool listed = false;             ///< false: the folder could not be listed (it holds nothing then)
    std::vector<std::string> names;  ///< in the platform's listing order, then names added since
    /// For names of ASCII bytes only: the name in ASCII lower case -> the index of its first entry.
    std::unordered_map<std::string, size_t, TextHash, std::equal_to<>> ascii_first;
    std::vector<size_t> other_names;  ///< indices of the names with other bytes, ascending
};

struct FolderListings {
    std::unordered_map<std::string, FolderListing, TextHash, std::equal_to<>> folders;  ///< by path
    /// A name that, met when a folder is first listed, is removed from the
    /// disk and left out of the listing (null: none): the temporary file that
    /// a killed copy left behind.
    const char *leftover = nullptr;
};

/// The listing of folder, read with SDL_EnumerateDirectory on first use and
/// kept. The reference stays valid while listings lives.
FolderListing &folder_listing(FolderListings &listings, const char *folder);
/// The first entry in listing order whose name equals wanted without regard
/// to letter case (SDL_strcasecmp), or null. Valid until a name is added.
const char *find_name(const FolderListing &listing, const char *wanted);
/// Records an entry made in the folder after it was listed.
void add_name(FolderListing &listing, const char *name);
/// Records a folder just made inside parent: an empty listing, and its name in parent's.
void add_folder(FolderListings &listings, const char *parent, const char *folder, const char *name);

#include "folder_listings.h"

#include <SDL3/SDL.h>

#include "paths.h"
#include "platform.h"
#include "roots.h"

namespace {

bool is_ascii(const char *text)
{
    for (; *text; ++text)
        if (static_cast<unsigned char>(*text) >= 0x80)
            return false;
    return true;
}

// For two texts of ASCII bytes SDL_strcasecmp folds A-Z alone, so they are
// equal exactly when their ASCII lower cases are. A name has at most 255
// bytes here; a longer one (only a listed entry can be) is left as it is.
struct AsciiLower {
    char text[256];
    std::string_view view;
    explicit AsciiLower(const char *name)
    {
        size_t length = 0;
        for (; name[length] && length < sizeof text; ++length) {
            const char c = name[length];
            text[length] = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        }
        view = name[length] ? std::string_view(name) : std::string_view(text, length);
    }
};

struct ListingRead {
    FolderListing *listing;
    const char *leftover;
    bool leftover_found;
};

SDL_EnumerationResult SDLCALL collect_name(void *userdata, const char *, const char *fname)
{
    ListingRead *read = static_cast<ListingRead *>(userdata);
    if (read->leftover && SDL_strcmp(fname, read->leftover) == 0)
        read->leftover_found = true;
    else
        add_name(*read->listing, fname);
    return SDL_ENUM_CONTINUE;
}

}  // namespace

FolderListing &folder_listing(FolderListings &listings, const char *folder)
{
    auto found = listings.folders.find(std::string_view(folder));
    if (found != listings.folders.end())
        return found->second;
    FolderListing &listing = listings.folders[folder];
    ListingRead read = {&listing, listings.leftover, false};
    listing.listed = SDL_EnumerateDirectory(folder, collect_name, &read);
    // Removed once the listing is over, not while the folder is being read.
    PathBuffer leftover_path;
    if (read.leftover_found && join_path(leftover_path, folder, listings.leftover)) {
        // A copy killed before it could lose its read-only attribute left it.
        clear_read_only(leftover_path);
        SDL_RemovePath(leftover_path);
    }
    return listing;
}

const char *find_name(const FolderListing &listing, const char *wanted)
{
    // Unicode case folding can make a name with other bytes equal to an
    // ASCII one (the Kelvin sign to 'k', "ß" to "ss"), so those are always
    // compared by SDL_strcasecmp itself; the first match in listing order wins.
    size_t first = listing.names.size();
    if (is_ascii(wanted)) {
        auto found = listing.ascii_first.find(AsciiLower(wanted).view);
        if (found != listing.ascii_first.end())
            first = found->second;
        for (size_t index : listing.other_names) {
            if (index >= first)
                break;
            if (SDL_strcasecmp(listing.names[index].c_str(), wanted) == 0) {
                first = index;
                break;
            }
        }
    } else {
        for (size_t index = 0; index < listing.names.size(); ++index) {
            if (SDL_strcasecmp(listing.names[index].c_str(), wanted) == 0) {
                first = index;
                break;
            }
        }
    }
    return first < listing.names.size() ? listing.names[first].c_str() : nullptr;
}

void add_name(FolderListing &listing, const char *name)
{
    const size_t index = listing.names.size();
    listing.names.emplace_back(name);
    if (is_ascii(name))
        listing.ascii_first.try_emplace(std::string(AsciiLower(name).view), index);
    else
        listing.other_names.push_back(index);
}

void add_folder(FolderListings &listings, const char *parent, const char *folder, const char *name)
{
    add_name(folder_listing(listings, parent), name);
    FolderListing &made = listings.folders[folder];
    made.listed = true;
}

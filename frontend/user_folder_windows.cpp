#include "user_folder.h"

#include <SDL3/SDL.h>

// windows.h first: the other Windows headers build on it.
#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include "setup/folders.h"
#include "setup/paths.h"

namespace {

// The roaming application-data folder as the shell knows it, which APPDATA
// normally names; empty when the shell can't tell.
void roaming_app_data(char *out, size_t size)
{
    out[0] = '\0';
    PWSTR wide = nullptr;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &wide)) &&
        WideCharToMultiByte(CP_UTF8, 0, wide, -1, out, static_cast<int>(size), nullptr, nullptr) == 0)
        out[0] = '\0';
    CoTaskMemFree(wide);
}

}  // namespace

// A cut result fills the whole buffer, so every path joined below it is cut
// too and the setup fails on that before writing into the folder.
void default_user_dir(PathBuffer &out)
{
    if (const char *appdata = SDL_getenv("APPDATA")) {
        join_path(out, appdata, "rallox-native");
        return;
    }
    // A stripped environment (a service, a scheduled task) may lack APPDATA;
    // the account still has the folder it would have named.
    PathBuffer base;
    roaming_app_data(base, sizeof base);
    if (base[0] == '\0') {
        const char *profile = SDL_GetUserFolder(SDL_FOLDER_HOME);
        SDL_strlcpy(base, profile ? profile : ".", sizeof base);
        cut_trailing_separator(base);
    }
    join_path(out, base, "rallox-native");
}

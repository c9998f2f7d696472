#include "user_folder.h"

#include <SDL3/SDL.h>

#include <pwd.h>
#include <unistd.h>

#include "setup/paths.h"

// A cut result fills the whole buffer, so every path joined below it is cut
// too and the setup fails on that before writing into the folder.
void default_user_dir(PathBuffer &out)
{
    // APPDATA is the Windows convention; honour it when set, else follow XDG.
    if (const char *appdata = SDL_getenv("APPDATA")) {
        join_path(out, appdata, "rallox-native");
        return;
    }
    // XDG asks to ignore an empty or relative XDG_DATA_HOME.
    const char *data_home = SDL_getenv("XDG_DATA_HOME");
    if (data_home && data_home[0] == '/') {
        join_path(out, data_home, "rallox-native");
        return;
    }
    const char *home = SDL_getenv("HOME");
    if (!home || !home[0]) {
        // A service or a stripped environment may lack HOME; the account still has one.
        const struct passwd *account = getpwuid(getuid());
        home = (account && account->pw_dir && account->pw_dir[0]) ? account->pw_dir : ".";
    }
    join_path(out, home, ".local/share/rallox-native");
}

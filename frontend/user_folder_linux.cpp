#include "user_folder.h"

#include <SDL3/SDL.h>

void default_user_dir(char *out)
{
    // APPDATA is the Windows convention; honour it when set, else follow XDG.
    if (const char *appdata = SDL_getenv("APPDATA"))
        SDL_snprintf(out, 1024, "%s/rallox-native", appdata);
    else if (const char *data_home = SDL_getenv("XDG_DATA_HOME"))
        SDL_snprintf(out, 1024, "%s/rallox-native", data_home);
    else
        SDL_snprintf(out, 1024, "%s/.local/share/rallox-native", SDL_getenv("HOME") ? SDL_getenv("HOME") : ".");
}

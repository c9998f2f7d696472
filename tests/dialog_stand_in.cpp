/*
 * Records each file or folder dialog the front end asks SDL for, keeping its kind, callback and
 * userdata instead of showing anything. opened_dialogs reports the kinds in opening order,
 * reset_dialogs empties the record, and answer_dialog answers the newest one from a thread of its
 * own.
 */
#include "dialog_stand_in.h"

#include <SDL3/SDL.h>

namespace {

struct OpenDialog {
    std::string kind;
    SDL_DialogFileCallback callback;
    void *userdata;
};

std::vector<OpenDialog> dialogs;

}  // namespace

std::vector<std::string> opened_dialogs()
{
    std::vector<std::string> kinds;
    for (const OpenDialog &dialog : dialogs)
        kinds.push_back(dialog.kind);
    return kinds;
}

void reset_dialogs() { dialogs.clear(); }

std::thread answer_dialog(const char *path)
{
    // Copied, so the thread keeps its callback even if the record is reset before it runs.
    const OpenDialog dialog = dialogs.back();
    const std::string chosen = path ? path : "";
    const bool cancel = !path;
    return std::thread([dialog, chosen, cancel] {
        // A cancel hands the callback an empty list, its first element null, and -1 as the third
        // argument.
        const char *const list[] = {cancel ? nullptr : chosen.c_str(), nullptr};
        dialog.callback(dialog.userdata, list, cancel ? -1 : 0);
    });
}

// Called instead of SDL's functions: nothing is shown, the dialog is held.
extern "C" {

void __wrap_SDL_ShowOpenFileDialog(SDL_DialogFileCallback callback, void *userdata, SDL_Window *,
                                   const SDL_DialogFileFilter *, int, const char *, bool)
{
    dialogs.push_back({"file", callback, userdata});
}

void __wrap_SDL_ShowOpenFolderDialog(SDL_DialogFileCallback callback, void *userdata, SDL_Window *, const char *, bool)
{
    dialogs.push_back({"folder", callback, userdata});
}

}  // extern "C"

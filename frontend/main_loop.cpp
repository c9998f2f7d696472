#include "main_loop.h"

#include <cstdio>
#include <cstdlib>

#include "automation.h"
#include "copy_search.h"
#include "screens.h"
#include "window_state.h"

#include "setup/fan_pack.h"
#include "setup/game_start.h"
#include "setup/job_children.h"
#include "setup/platform.h"
#include "setup/setup_job.h"
#include "setup/status.h"

std::atomic<int> dialog_done;
PathBuffer dialog_path;
bool dialog_open;

namespace {

const SDL_DialogFileFilter installer_filter = {"GOG installer", "exe"};

int launcher_argc;
char **launcher_argv;
// Lowered at each iteration's event pass. Once raised, the rest of the
// iteration's activations and its dialog pick-up are ignored: "Play" twice in
// one frame would start the game twice, and a job started after the loop
// decided to end would be abandoned at once.
bool quit_requested;

// The hit test's last match: the layout never overlaps two buttons. -1: none.
int button_at(float window_x, float window_y)
{
    if (button_count == 0)
        return -1;
    // Event positions are in window coordinates; on a high-density window one
    // of them spans several pixels, and ui_scale is per pixel.
    const float density = SDL_GetWindowPixelDensity(window);
    const float scale = density > 0 ? density / ui_scale : 1 / ui_scale;
    const float x = window_x * scale;
    const float y = window_y * scale;
    int hit = -1;
    for (int k = 0; k < button_count; ++k) {
        const ButtonRect &r = button_rects[k];
        if (r.x <= x && x < r.x + r.w && r.y <= y && y < r.y + r.h)
            hit = k;
    }
    return hit;
}

void open_dialog(ButtonAction action)
{
    // Raised first: a dialog that fails at once answers inside the call.
    dialog_open = true;
    dialog_done.store(0, std::memory_order_relaxed);
    dialog_path[0] = '\0';
    if (action == ACTION_CHOOSE_INSTALLER)
        SDL_ShowOpenFileDialog(dialog_result_callback, nullptr, window, &installer_filter, 1, nullptr, false);
    else
        SDL_ShowOpenFolderDialog(dialog_result_callback, nullptr, window, nullptr, false);
}

void handle_event(const SDL_Event &event)
{
    switch (event.type) {
    case SDL_EVENT_QUIT:
        quit_requested = true;
        break;
    case SDL_EVENT_KEY_DOWN:
        if (event.key.key == SDLK_RETURN || event.key.key == SDLK_SPACE)
            activate_button(selected_button);
        else if (event.key.key == SDLK_DOWN)
            selected_button += 1;
        else if (event.key.key == SDLK_UP)
            selected_button -= 1;
        else if (event.key.key == SDLK_ESCAPE && current_screen != SCREEN_WORKING)
            quit_requested = true;
        break;
    case SDL_EVENT_MOUSE_MOTION:
        if (const int k = button_at(event.motion.x, event.motion.y); k >= 0)
            selected_button = k;
        break;
    case SDL_EVENT_MOUSE_BUTTON_DOWN:
        if (const int k = button_at(event.button.x, event.button.y); k >= 0)
            activate_button(k);
        break;
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
        if (event.gbutton.button == SDL_GAMEPAD_BUTTON_SOUTH || event.gbutton.button == SDL_GAMEPAD_BUTTON_START)
            activate_button(selected_button);
        else if (event.gbutton.button == SDL_GAMEPAD_BUTTON_DPAD_UP)
            selected_button -= 1;
        else if (event.gbutton.button == SDL_GAMEPAD_BUTTON_DPAD_DOWN)
            selected_button += 1;
        break;
    case SDL_EVENT_GAMEPAD_ADDED:
        SDL_OpenGamepad(event.gdevice.which);  // kept open for the life of the process
        break;
    case SDL_EVENT_USER:
        if (press_button)
            activate_button(SDL_atoi(press_button));
        break;
    default:
        break;
    }
}

void pick_up_dialog_answer()
{
    if (quit_requested || !dialog_done.load(std::memory_order_acquire))
        return;
    dialog_done.store(0, std::memory_order_relaxed);
    dialog_open = false;
    // No job starts while a dialog is open, so an answer meets the working
    // screen only when it came without one; it is dropped: a second job
    // would share the status, the folders and the files with the first.
    if (dialog_path[0] && current_screen != SCREEN_WORKING) {
        SDL_strlcpy(source_path, dialog_path, sizeof source_path);
        start_job(run_setup_job);
    }
}

void switch_screen_at_job_end()
{
    if (current_screen != SCREEN_WORKING || !status.done.load(std::memory_order_acquire))
        return;
    current_screen = status.ok.load(std::memory_order_acquire) == 0 ? SCREEN_FAILED : SCREEN_BUILT;
    selected_button = 0;
}

// What would open a second dialog, or start a job that the open dialog's
// answer would then start again.
bool waits_for_the_dialog(ButtonAction action)
{
    return dialog_open && (action == ACTION_USE_FOUND_COPY || action == ACTION_CHOOSE_INSTALLER ||
                           action == ACTION_CHOOSE_FOLDER || action == ACTION_ADD_FAN_PACK);
}

}  // namespace

void activate_button(int index)
{
    if (quit_requested || index < 0 || index >= button_count || current_screen == SCREEN_WORKING ||
        waits_for_the_dialog(button_actions[index]))
        return;
    switch (button_actions[index]) {
    case ACTION_USE_FOUND_COPY:
        SDL_strlcpy(source_path, found_copy_path, sizeof source_path);
        start_job(run_setup_job);
        break;
    case ACTION_CHOOSE_INSTALLER:
    case ACTION_CHOOSE_FOLDER:
        open_dialog(button_actions[index]);
        break;
    case ACTION_PLAY:
        if (start_built_game(launcher_argc, launcher_argv)) {
            quit_requested = true;
        } else {
            // The window stays, with the reason and "Back".
            set_status(game_start_failed, SDL_GetError());
            current_screen = SCREEN_FAILED;
            selected_button = 0;
        }
        break;
    case ACTION_ADD_FAN_PACK:
        start_job(fan_pack_thread);
        break;
    case ACTION_QUIT:
        quit_requested = true;
        break;
    case ACTION_BACK:
        current_screen = SCREEN_START;
        break;
    }
}

void start_job(SDL_ThreadFunction body)
{
    current_screen = SCREEN_WORKING;
    status.done.store(0, std::memory_order_release);
    status.ok.store(1, std::memory_order_release);
    SDL_Thread *thread = SDL_CreateThread(body, "setup", nullptr);
    if (!thread) {
        // Reported as a failed job, so the failed screen offers "Back"
        // instead of a working screen that waits for a worker forever.
        set_status("Could not start the work", SDL_GetError());
        finish_job(0);
        return;
    }
    SDL_DetachThread(thread);
}

void SDLCALL dialog_result_callback(void *, const char *const *filelist, int)
{
    if (filelist && filelist[0])
        SDL_strlcpy(dialog_path, filelist[0], sizeof dialog_path);
    dialog_done.store(1, std::memory_order_release);
}

bool run_loop_iteration()
{
    push_scripted_press();

    quit_requested = false;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        handle_event(event);
    if (hangup_received())
        quit_requested = true;  // as a quit event: its terminal was closed

    pick_up_dialog_answer();
    switch_screen_at_job_end();
    ++frame_counter;

    int width = 0, height = 0;
    SDL_GetWindowSizeInPixels(window, &width, &height);
    if (height <= 0) {
        // Minimised: nothing to draw and no vsync to pace the loop. ui_scale and
        // the buttons stay those of the last drawn frame.
        SDL_Delay(10);
        return !quit_requested;
    }
    ui_scale = static_cast<float>(height) / design_height;
    const float logical_width = static_cast<float>(width) / ui_scale;

    draw_frame(logical_width);
    const bool shot_ends_run = shot_prefix && screenshot_hook();
    SDL_RenderPresent(renderer);
    return !shot_ends_run && !quit_requested;
}

void run_window_loop(int argc, char **argv)
{
    launcher_argc = argc;
    launcher_argv = argv;
    while (run_loop_iteration()) {
    }
    // The job's programs, and theirs, would outlive the launcher and go on
    // writing into the user folder; so would what a finished job left behind.
    end_job_children();
    if (status.done.load(std::memory_order_acquire) == 0 || dialog_open) {
        // The abandoned worker, or the thread waiting for a dialog (whose
        // program has just ended), may be inside SDL (a lock, a child
        // process, a file); shutting SDL down under it is unsafe, so end the
        // process here.
        std::fflush(nullptr);
        std::_Exit(0);
    }
}

void reset_main_loop()
{
    launcher_argc = 0;
    launcher_argv = nullptr;
    dialog_done.store(0);
    dialog_path[0] = '\0';
    dialog_open = false;
}

#include "automation.h"

#include <SDL3/SDL.h>

#include "screens.h"
#include "window_state.h"

const char *press_button;
const char *shot_prefix;
int stable_frames;
int previous_screen = -1;

namespace {

// Reads the whole render target back and saves it as a BMP. Failures are
// silent: no surface, no file.
void take_screenshot(const char *file_name)
{
    // Called before SDL_RenderPresent. The offscreen driver's software and GL
    // renderers still hold the frame after presenting too, but a swapped GPU
    // back buffer (D3D's flip model) is undefined, so the frame is read while
    // it is certainly still in the target.
    SDL_Surface *surface = SDL_RenderReadPixels(renderer, nullptr);
    if (!surface)
        return;
    SDL_SaveBMP(surface, file_name);
    SDL_DestroySurface(surface);
}

}  // namespace

void read_automation_variables()
{
    shot_prefix = SDL_getenv("RALLOX_LAUNCHER_SHOT");
    press_button = SDL_getenv("RALLOX_LAUNCHER_PRESS");
}

void push_scripted_press()
{
    if (!press_button || frame_counter != 5)
        return;
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_EVENT_USER;
    SDL_PushEvent(&event);
}

bool screenshot_hook()
{
    stable_frames = current_screen == previous_screen ? stable_frames + 1 : 1;
    previous_screen = current_screen;
    if (stable_frames != 20)
        return false;

    char file_name[1100];
    SDL_snprintf(file_name, sizeof file_name, "%s-%d.bmp", shot_prefix, static_cast<int>(current_screen));
    take_screenshot(file_name);
    // A shot-only run ends at its first picture; with a press it runs on
    // (the count passes 20, so this stretch is not shot again) to the job's end.
    if (!press_button)
        return true;
    return current_screen == SCREEN_BUILT || current_screen == SCREEN_FAILED;
}

void reset_automation()
{
    press_button = nullptr;
    shot_prefix = nullptr;
    stable_frames = 0;
    previous_screen = -1;
}

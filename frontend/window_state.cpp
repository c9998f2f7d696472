/*
 * Defines the shared window globals, all zeroed except ui_scale; font_pixel_size truncates, so 1.5
 * x 13 gives 19.
 */
#include "window_state.h"

SDL_Window *window;
SDL_Renderer *renderer;
FT_Library font_library;
FT_Face font_face;
char version_number[32];
float ui_scale = 1.0f;
uint64_t frame_counter;

int font_pixel_size(int size) { return static_cast<int>(ui_scale * static_cast<float>(size)); }

void reset_window_state()
{
    ui_scale = 1.0f;
    frame_counter = 0;
}

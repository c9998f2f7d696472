#pragma once
// The window's state that several modules share, at the bottom of the front
// end so that every module reaches it by an include that points down. Made
// by start-up (window, renderer, font, version number) and by the loop
// (scale, frame counter); never released. Main thread only.
#include <SDL3/SDL_render.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <cstdint>

/// The layout's logical units: the window is design_height units high at any
/// size, and the text column and the buttons keep margin units from each side.
inline constexpr float design_height = 600;
inline constexpr float margin = 48;

extern SDL_Window *window;
extern SDL_Renderer *renderer;
extern FT_Library font_library;
extern FT_Face font_face;        ///< the embedded font
extern char version_number[32];  ///< shown beside the title; empty when the line names none
extern float ui_scale;           ///< pixels per logical unit (height / design_height); 1 before the first frame
extern uint64_t frame_counter;   ///< finished loop iterations; the text cache's clock

/// Pixel size of a font size in logical units: ui_scale x size, truncated.
int font_pixel_size(int size);

// Test seams: the product never calls or sets these.
/// ui_scale 1 and no frames counted. The window, renderer and font stay.
void reset_window_state();

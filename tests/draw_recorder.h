#pragma once
// Records what the front end draws. The test programs that use it are linked
// with SDL's clearing, filling, texture and draw-colour calls wrapped
// (-Wl,--wrap, see rallox_draw_recording in CMakeLists.txt), so a test sees
// every call with its exact rectangle in pixels while SDL still draws.
#include <SDL3/SDL.h>

#include <string>
#include <vector>

struct DrawCall {
    enum Kind { clear, fill, texture } kind;
    int colour;                 ///< 0xRRGGBB: the draw colour of a clear or fill, the colour of a text
    SDL_FRect rect;             ///< pixels; for a text its destination
    std::string text;           ///< text only: as the cache holds it
    int pixel_size = 0;         ///< text only
    bool whole_texture = true;  ///< text only: no source rectangle, destination as big as the texture
};

/// Drops what was recorded and records from now on.
void start_recording_draws();
/// Stops recording and hands over what was recorded, in order.
std::vector<DrawCall> stop_recording_draws();

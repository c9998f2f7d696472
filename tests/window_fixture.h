#pragma once
// In-process window for front-end tests: the launcher's own window, font and
// renderer, opened once per process on SDL's offscreen video driver with the
// software renderer, plus helpers to reset the front end's globals.
#include <SDL3/SDL.h>

#include "test_support.h"
#include "window_state.h"

/// Opens the window (1000 x 600) the way start-up does; file dialogs fail at
/// once (they answer through the callback with no list).
void open_test_window();

/// Each front-end module as at start (start screen, first button, ui_scale
/// 1, no frames counted, no copy found, no automation, no pending dialog
/// answer), an idle status, empty events, 1000 x 600. The text cache stays.
void reset_front_end();

/// Resizes the window to width x height pixels, as a user's drag would, and
/// drops the events that it caused.
void resize_test_window(int width, int height);

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb &) const = default;
};

/// One pixel of a surface.
Rgb pixel_at(SDL_Surface *surface, int x, int y);
/// True when some pixel of the rectangle has exactly this colour.
bool has_colour(SDL_Surface *surface, SDL_Rect area, Rgb colour);

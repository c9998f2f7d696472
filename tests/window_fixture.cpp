/*
 * Window helpers for front-end tests. open_test_window opens the shared window once, with
 * offscreen video, software rendering and no file dialogs. reset_front_end returns each front-end
 * module to its start and the window to 1000×600. The pixel helpers read colours back from a
 * rendered surface.
 */
#include "window_fixture.h"

#include <gtest/gtest.h>

#include "automation.h"
#include "copy_search.h"
#include "main_loop.h"
#include "screens.h"
#include "startup.h"
#include "status.h"
#include "text_cache.h"
#include "window_state.h"

void open_test_window()
{
    // The window lasts across tests; later calls return at once.
    if (window)
        return;
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FILE_DIALOG_DRIVER, "none");
    ASSERT_TRUE(open_window());
    ASSERT_NE(renderer, nullptr);
}

void reset_front_end()
{
    reset_screens();
    reset_window_state();
    reset_copy_search();
    reset_automation();
    reset_main_loop();
    reset_status();
    resize_test_window(1000, 600);  // also empties the event queue
}

void resize_test_window(int width, int height)
{
    int now_width = 0, now_height = 0;
    SDL_GetWindowSizeInPixels(window, &now_width, &now_height);
    if (now_width != width || now_height != height) {
        ASSERT_TRUE(SDL_SetWindowSize(window, width, height)) << SDL_GetError();
        // Waits until the new size has taken effect, so the checks below read it.
        SDL_SyncWindow(window);
        SDL_GetWindowSizeInPixels(window, &now_width, &now_height);
        ASSERT_EQ(now_width, width);
        ASSERT_EQ(now_height, height);
    }
    // Pumping first queues the resize events, so the flush removes them before a test's own
    // events.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);
}

Rgb pixel_at(SDL_Surface *surface, int x, int y)
{
    Uint8 r = 0, g = 0, b = 0, a = 0;
    SDL_ReadSurfacePixel(surface, x, y, &r, &g, &b, &a);
    // Alpha is read but dropped; colours compare on red, green and blue only.
    return {r, g, b};
}

bool has_colour(SDL_Surface *surface, SDL_Rect area, Rgb colour)
{
    // Every pixel of area is checked; an empty area gives false.
    for (int y = area.y; y < area.y + area.h; ++y) {
        for (int x = area.x; x < area.x + area.w; ++x) {
            if (pixel_at(surface, x, y) == colour)
                return true;
        }
    }
    return false;
}

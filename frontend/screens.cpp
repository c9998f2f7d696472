/*
 * Draws one frame of the launcher window. draw_frame paints the header and the current screen's
 * text from a copy of the shared status, then lay_out_buttons rebuilds and draws the button list
 * for current_screen. Positions are in logical units, which fill_rect and draw_text multiply by
 * ui_scale. The button rects and actions stored here are what the next loop iteration's input is
 * judged against.
 */
#include "screens.h"

#include <SDL3/SDL.h>

#include "copy_search.h"
#include "text_cache.h"
#include "window_state.h"
#include "wrapped_text.h"

#include "setup/status.h"

const char *const button_labels[7] = {
    "Use the copy found here",
    "Choose the GOG installer (.exe)",
    "Choose the installed game's folder",
    "Play",
    "Add the fan cars and maps (1.9 GB download)",
    "Quit",
    "Back",
};

Screen current_screen = SCREEN_START;
ButtonRect button_rects[8];
ButtonAction button_actions[8];
int button_count;
int selected_button;

namespace {

struct Fill {
    Uint8 r, g, b;
};

constexpr Fill background = {10, 14, 28};
constexpr Fill accent = {240, 208, 32};
constexpr Fill progress_track = {48, 56, 80};
constexpr Fill button_face = {22, 28, 52};
constexpr Fill selected_face = {42, 56, 96};

// Each button is button_height units high, one starts every button_pitch
// units, and the last ends bottom_gap units above the window's bottom edge.
constexpr float button_height = 52;
constexpr float button_pitch = 64;
constexpr float bottom_gap = 36;

constexpr const char *intro_text =
    "The off-road racer from 2000, rebuilt for today's computers. It needs your own copy of RALLOX "
    "from GOG: this builds the game from it, once, on this computer.";
constexpr const char *prompt_text = "Show it where your copy is: the GOG installer, or the folder it was installed in.";

void set_colour(Fill fill) { SDL_SetRenderDrawColor(renderer, fill.r, fill.g, fill.b, 255); }

void fill_rect(float x, float y, float w, float h)
{
    // All four values are scaled, so a rect keeps its proportions at any window height.
    const SDL_FRect rect = {x * ui_scale, y * ui_scale, w * ui_scale, h * ui_scale};
    SDL_RenderFillRect(renderer, &rect);
}

// Returns the texture's width in pixels.
int draw_text(const char *text, int size, int colour, float x, float y)
{
    int width = 0, height = 0;
    SDL_Texture *texture = get_text_texture(text, font_pixel_size(size), colour, &width, &height);
    // Only the position is scaled; the texture is drawn at its own pixel size.
    const SDL_FRect target = {x * ui_scale, y * ui_scale, static_cast<float>(width), static_cast<float>(height)};
    if (texture)
        SDL_RenderTexture(renderer, texture, nullptr, &target);
    return width;
}

void draw_progress_bar(double progress, float logical_width)
{
    const float track_width = logical_width - 2 * margin;
    set_colour(progress_track);
    fill_rect(margin, 300, track_width, 14);
    set_colour(accent);
    if (progress >= 0) {
        // Not clamped: a value past 1 draws past the track's end.
        fill_rect(margin, 300, static_cast<float>(progress * track_width), 14);
    } else {
        // Amount unknown (or not a number): a block sweeps the track every 1.6 s.
        const float phase = static_cast<float>(SDL_GetTicks() % 1600) / 1600.0f;
        // On a 760-unit track at phase 0.5 the 120-unit block starts 320 units past the margin; at
        // phase near 1 it ends at the track's end.
        fill_rect(phase * (track_width - 120) + margin, 300, 120, 14);
    }
}

}  // namespace

void lay_out_buttons(float logical_width)
{
    static constexpr ButtonAction start_with_copy[] = {ACTION_USE_FOUND_COPY, ACTION_CHOOSE_INSTALLER,
                                                       ACTION_CHOOSE_FOLDER, ACTION_QUIT};
    static constexpr ButtonAction built[] = {ACTION_PLAY, ACTION_ADD_FAN_PACK, ACTION_QUIT};
    static constexpr ButtonAction failed[] = {ACTION_BACK, ACTION_QUIT};

    const ButtonAction *list = nullptr;
    int count = 0;
    switch (current_screen) {
    case SCREEN_START:
        // Without a found copy the list starts at the installer button.
        list = copy_found ? start_with_copy : start_with_copy + 1;
        count = copy_found ? 4 : 3;
        break;
    case SCREEN_BUILT:
        list = built;
        count = 3;
        break;
    case SCREEN_FAILED:
        list = failed;
        count = 2;
        break;
    // The working screen has no buttons: count stays 0, list is never read, and a click there
    // matches nothing.
    case SCREEN_WORKING:
        break;
    }
    for (int k = 0; k < count; ++k)
        button_actions[k] = list[k];
    button_count = count;

    const int n = button_count;
    // With n 3 a selection of 5 becomes 2 and -1 becomes 0; with n 0 any value becomes 0.
    if (selected_button < 0 || selected_button > n - 1)
        selected_button = SDL_max(0, SDL_min(selected_button, n - 1));

    // For three buttons on the 600-unit design height: 600 - 36 - 52 - 2 * 64 = 384, so they start
    // at 384, 448 and 512, and the last ends at 564.
    const float first_top = design_height - bottom_gap - button_height - static_cast<float>(n - 1) * button_pitch;
    for (int k = 0; k < n; ++k) {
        const float y = first_top + static_cast<float>(k) * button_pitch;
        const bool selected = k == selected_button;
        set_colour(selected ? selected_face : button_face);
        fill_rect(margin, y, logical_width - 2 * margin, button_height);
        if (selected) {
            set_colour(accent);
            fill_rect(margin, y, 6, button_height);
        }
        draw_text(button_labels[button_actions[k]], 22, selected ? 0xF8D830 : 0xE0E0E8, margin + 24, y + 12);
        // Kept in logical units, the same ones button_at converts event positions into.
        button_rects[k] = {margin, y, logical_width - 2 * margin, button_height};
    }
}

void draw_frame(float logical_width)
{
    const float column_width = logical_width - 2 * margin;
    set_colour(background);
    SDL_RenderClear(renderer);
    set_colour(accent);
    fill_rect(0, 0, logical_width, 4);

    const int title_width = draw_text("RALLOX", 40, 0xF8D830, margin, 36);
    if (version_number[0])
        draw_text(version_number, 18, 0x9098B0, (static_cast<float>(title_width) / ui_scale + margin) + 18, 56);

    char title[256];
    char detail[1024];
    double progress;
    // The worker may update the status at any time, so it is copied under the lock and drawn from
    // the copy after unlocking.
    SDL_LockMutex(status_lock);
    SDL_strlcpy(title, status.title, sizeof title);
    SDL_strlcpy(detail, status.detail, sizeof detail);
    progress = status.progress;
    SDL_UnlockMutex(status_lock);

    if (current_screen == SCREEN_START) {
        const float intro_height = draw_wrapped_text(112, column_width, intro_text, 20, 0xE8E8F0);
        // The found line or the prompt starts 12 units below where the intro text ends.
        const float below = (intro_height + 112) + 12;
        if (copy_found) {
            char found_line[1200];
            SDL_snprintf(found_line, sizeof found_line, "Found: %s", found_copy_path);
            draw_wrapped_text(below, column_width, found_line, 16, 0x9AD0FF);
        } else {
            draw_wrapped_text(below, column_width, prompt_text, 18, 0xB8B8C8);
        }
    } else {
        if (title[0])
            draw_text(title, 26, current_screen == SCREEN_FAILED ? 0xFF7060 : 0xFFFFFF, margin, 112);
        draw_wrapped_text(156, column_width, detail, 17, 0xB8B8C8);
        if (current_screen == SCREEN_WORKING)
            draw_progress_bar(progress, logical_width);
    }

    // Runs on every screen, so the working screen resets button_count to 0 and the buttons are
    // drawn over the rest of the frame.
    lay_out_buttons(logical_width);
}

void reset_screens()
{
    current_screen = SCREEN_START;
    selected_button = 0;
    button_count = 0;
}

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "copy_search.h"
#include "screens.h"
#include "status.h"
#include "text_cache.h"
#include "window_fixture.h"

namespace {

struct Screens : testing::Test {
    void SetUp() override
    {
        open_test_window();
        reset_text_cache();
        reset_window_state();
    }

    // Draws the frame at ui_scale 1 on the 1000 x 600 window and reads it back.
    static SDL_Surface *frame()
    {
        draw_frame(1000);
        return SDL_RenderReadPixels(renderer, nullptr);
    }

    static bool cached(const char *text, int pixel_size)
    {
        for (const TextCacheEntry &entry : text_cache) {
            if (entry.texture && entry.pixel_size == pixel_size && SDL_strcmp(entry.text, text) == 0)
                return true;
        }
        return false;
    }
};

constexpr Rgb accent = {240, 208, 32};
constexpr Rgb track = {48, 56, 80};

} // namespace

TEST_F(Screens, ButtonsPerScreenStandAboveTheBottomEdge)
{
    struct Case {
        Screen screen;
        int found;
        std::vector<ButtonAction> actions;
        std::vector<float> tops;
    };
    const Case cases[] = {
        {SCREEN_START, 1, {ACTION_USE_FOUND_COPY, ACTION_CHOOSE_INSTALLER, ACTION_CHOOSE_FOLDER, ACTION_QUIT}, {320, 384, 448, 512}},
        {SCREEN_START, 0, {ACTION_CHOOSE_INSTALLER, ACTION_CHOOSE_FOLDER, ACTION_QUIT}, {384, 448, 512}},
        {SCREEN_WORKING, 1, {}, {}},
        {SCREEN_BUILT, 0, {ACTION_PLAY, ACTION_ADD_FAN_PACK, ACTION_QUIT}, {384, 448, 512}},
        {SCREEN_FAILED, 0, {ACTION_BACK, ACTION_QUIT}, {448, 512}},
    };
    for (const Case &c : cases) {
        current_screen = c.screen;
        copy_found = c.found;
        lay_out_buttons(1000);
        ASSERT_EQ(button_count, static_cast<int>(c.actions.size())) << "screen " << c.screen;
        for (int k = 0; k < button_count; ++k) {
            EXPECT_EQ(button_actions[k], c.actions[k]) << "screen " << c.screen << " button " << k;
            const ButtonRect &r = button_rects[k];
            EXPECT_EQ(std::vector<float>({r.x, r.y, r.w, r.h}), std::vector<float>({48, c.tops[k], 904, 52}))
                << "screen " << c.screen << " button " << k;
        }
    }
}

TEST_F(Screens, LayoutClampsTheSelection)
{
    struct Case {
        Screen screen;
        int selected;
        int expected;
    };
    const Case cases[] = {
        {SCREEN_BUILT, 7, 2}, {SCREEN_BUILT, -1, 0}, {SCREEN_BUILT, 1, 1}, {SCREEN_WORKING, 3, 0}, {SCREEN_FAILED, 2, 1},
    };
    for (const Case &c : cases) {
        current_screen = c.screen;
        selected_button = c.selected;
        lay_out_buttons(1000);
        EXPECT_EQ(selected_button, c.expected) << "screen " << c.screen << " from " << c.selected;
    }
}

TEST_F(Screens, StartScreenShowsBackgroundBarAndSelectedButton)
{
    SDL_Surface *shot = frame();
    EXPECT_EQ(pixel_at(shot, 999, 599), (Rgb{10, 14, 28}));
    EXPECT_EQ(pixel_at(shot, 500, 3), accent);
    EXPECT_EQ(pixel_at(shot, 500, 4), (Rgb{10, 14, 28}));
    EXPECT_EQ(pixel_at(shot, 50, 400), accent);             // marker of the selected first button
    EXPECT_EQ(pixel_at(shot, 900, 400), (Rgb{42, 56, 96}));  // its face
    EXPECT_EQ(pixel_at(shot, 900, 470), (Rgb{22, 28, 52}));  // the next button's face
    EXPECT_EQ(pixel_at(shot, 900, 440), (Rgb{10, 14, 28}));  // the gap between them
    SDL_DestroySurface(shot);
}

TEST_F(Screens, ProgressBarFollowsTheStatus)
{
    current_screen = SCREEN_WORKING;

    status.progress = 0.5;  // fills (48, 300, 452, 14)
    SDL_Surface *shot = frame();
    EXPECT_EQ(pixel_at(shot, 48, 307), accent);
    EXPECT_EQ(pixel_at(shot, 499, 307), accent);
    EXPECT_EQ(pixel_at(shot, 500, 307), track);
    EXPECT_EQ(pixel_at(shot, 951, 307), track);
    EXPECT_EQ(pixel_at(shot, 952, 307), (Rgb{10, 14, 28}));
    EXPECT_EQ(pixel_at(shot, 499, 300), accent);
    EXPECT_EQ(pixel_at(shot, 499, 314), (Rgb{10, 14, 28}));
    SDL_DestroySurface(shot);

    status.progress = 1.2;  // not clamped: runs past the track's end
    shot = frame();
    EXPECT_EQ(pixel_at(shot, 990, 307), accent);
    SDL_DestroySurface(shot);

    // Unknown amount: one 120-unit block somewhere on the track.
    for (double unknown : {-1.0, std::numeric_limits<double>::quiet_NaN()}) {
        status.progress = unknown;
        shot = frame();
        int accent_run = 0;
        for (int x = 48; x < 952; ++x)
            accent_run += pixel_at(shot, x, 307) == accent;
        EXPECT_EQ(accent_run, 120) << unknown;
        SDL_DestroySurface(shot);
    }
}

TEST_F(Screens, StatusTitleIsRedOnlyOnTheFailedScreen)
{
    SDL_strlcpy(status.title, "Could not unpack the installer", sizeof status.title);
    SDL_strlcpy(status.detail, "cannot start innoextract.exe", sizeof status.detail);
    const SDL_Rect title_area = {48, 112, 400, 35};
    for (Screen screen : {SCREEN_WORKING, SCREEN_BUILT, SCREEN_FAILED}) {
        current_screen = screen;
        SDL_Surface *shot = frame();
        const bool failed = screen == SCREEN_FAILED;
        EXPECT_EQ(has_colour(shot, title_area, {0xFF, 0x70, 0x60}), failed) << "screen " << screen;
        EXPECT_EQ(has_colour(shot, title_area, {0xFF, 0xFF, 0xFF}), !failed) << "screen " << screen;
        EXPECT_TRUE(has_colour(shot, {48, 156, 400, 30}, {0xB8, 0xB8, 0xC8})) << "detail on screen " << screen;
        SDL_DestroySurface(shot);
    }
}

TEST_F(Screens, StartScreenNamesTheFoundCopyOrAsksForIt)
{
    draw_frame(1000);
    EXPECT_TRUE(cached("Show it where your copy is: the GOG installer, or the folder it was installed in.", 18));

    copy_found = 1;
    SDL_strlcpy(found_copy_path, "/home/player/GOG Games/RALLOX", sizeof found_copy_path);
    draw_frame(1000);
    EXPECT_TRUE(cached("Found: /home/player/GOG Games/RALLOX", 16));
}

TEST_F(Screens, FontSizesScaleWithTheWindowHeightTruncated)
{
    struct Case {
        float scale;
        int title;
        int label;
        int version;
    };
    const Case cases[] = {{1.0f, 40, 22, 18}, {2.0f, 80, 44, 36}, {700.0f / 600.0f, 46, 25, 21}};
    SDL_strlcpy(version_number, "1.4", sizeof version_number);
    for (const Case &c : cases) {
        reset_text_cache();
        ui_scale = c.scale;
        draw_frame(1000);
        EXPECT_TRUE(cached("RALLOX", c.title)) << c.scale;
        EXPECT_TRUE(cached("Quit", c.label)) << c.scale;
        EXPECT_TRUE(cached("1.4", c.version)) << c.scale;
    }
    version_number[0] = '\0';
}

TEST_F(Screens, FoundLineStartsBelowTheIntro)
{
    copy_found = 1;
    SDL_strlcpy(found_copy_path, "/home/player/GOG Games/RALLOX", sizeof found_copy_path);
    SDL_Surface *shot = frame();
    // The intro takes two lines at W 1000 (112 + 2 x 27); the found line's box
    // starts 12 below, its capitals at most a few pixels lower.
    int first_row = -1;
    for (int y = 170; y < 260 && first_row < 0; ++y) {
        for (int x = 48; x < 952; ++x) {
            if (!(pixel_at(shot, x, y) == Rgb{10, 14, 28})) {
                first_row = y;
                break;
            }
        }
    }
    EXPECT_GE(first_row, 178);
    EXPECT_LT(first_row, 182);
    SDL_DestroySurface(shot);
}

TEST_F(Screens, VersionStands18UnitsRightOfTheTitle)
{
    int title_width = 0, h = 0;
    get_text_texture("RALLOX", 40, 0xF8D830, &title_width, &h);
    // First column right of the title's box with anything drawn in the version's rows.
    auto first_drawn_column = [&](SDL_Surface *shot) {
        for (int x = 48 + title_width; x < 600; ++x) {
            for (int y = 56; y < 80; ++y) {
                if (!(pixel_at(shot, x, y) == Rgb{10, 14, 28}))
                    return x;
            }
        }
        return -1;
    };

    SDL_strlcpy(version_number, "1.4", sizeof version_number);
    SDL_Surface *shot = frame();
    version_number[0] = '\0';
    const int column = first_drawn_column(shot);
    EXPECT_GE(column, 48 + title_width + 18);
    EXPECT_LT(column, 48 + title_width + 18 + 4);  // the digit's own left bearing
    SDL_DestroySurface(shot);

    shot = frame();
    EXPECT_EQ(first_drawn_column(shot), -1);
    SDL_DestroySurface(shot);
}

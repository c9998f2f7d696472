/*
 * Drives the setup front end's screens and checks what they draw. The checks cover button layout
 * per screen, selection clamping, pixels read back from the rendered frame, and text cache entries
 * that prove which text was rendered at which pixel size. Each test sets front-end globals
 * (current_screen, copy_found, status, version_number, ui_scale), then draws with draw_frame or a
 * full run_loop_iteration. The broadest test builds the expected draw calls in logical units with
 * Layout, brings them to pixels with scaled, and compares both sides as text lines from described.
 * Tests that change version_number or status.done put them back before they end.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "copy_search.h"
#include "draw_recorder.h"
#include "main_loop.h"
#include "screens.h"
#include "status.h"
#include "text_cache.h"
#include "window_fixture.h"
#include "wrapped_text.h"

namespace {

struct Screens : testing::Test {
    void SetUp() override
    {
        open_test_window();
        // Clearing the cache lets cached() see only textures made by this test's frames.
        reset_text_cache();
        reset_front_end();
    }

    // Draws the frame at ui_scale 1 on the 1000 x 600 window and reads it back.
    static SDL_Surface *frame()
    {
        draw_frame(1000);
        // The surface is new and the caller owns it, so every test destroys it with
        // SDL_DestroySurface.
        return SDL_RenderReadPixels(renderer, nullptr);
    }

    // True when the cache holds a texture for exactly this text at this pixel size. This proves
    // the text was rendered at that size without reading pixels. Entries without a texture don't
    // count.
    static bool cached(const char *text, int pixel_size)
    {
        for (const TextCacheEntry &entry : text_cache) {
            if (entry.texture && entry.pixel_size == pixel_size && SDL_strcmp(entry.text, text) == 0)
                return true;
        }
        return false;
    }
};

// Colours as read back from pixels. They match the draw colours 0xF0D020 and 0x303850 used in
// EveryScreenAtEveryWindowSize.
constexpr Rgb accent = {240, 208, 32};
constexpr Rgb track = {48, 56, 80};

// The layout a frame must have, in logical units, as the calls that draw it.
struct Layout {
    std::vector<DrawCall> calls;

    void clear(int colour) { calls.push_back({DrawCall::clear, colour, {}, {}}); }
    void fill(int colour, float x, float y, float w, float h)
    {
        calls.push_back({DrawCall::fill, colour, {x, y, w, h}, {}});
    }
    // size in logical units
    void text(const std::string &text, int size, int colour, float x, float y)
    {
        // Only the origin of a text is laid out. Its size comes from the texture, and described
        // prints only x and y for text.
        DrawCall call = {DrawCall::texture, colour, {x, y, 0, 0}, text};
        call.pixel_size = size;
        calls.push_back(call);
    }
    // Lines as the wrapping lays them out at the frame's scale; returns the height.
    float paragraph(float top, float width, const std::string &text, int size, int colour)
    {
        // Carries the layout and style through the callback's void pointer, since the lambda has
        // no captures and can convert to a plain function pointer.
        struct Sink {
            Layout *layout;
            int size, colour;
            std::string joined;
        } sink = {this, size, colour, {}};
        const float height = lay_out_wrapped_text(
            top, width, text.c_str(), size, colour,
            [](void *context, const char *line, float line_top) {
                Sink *sink = static_cast<Sink *>(context);
                sink->layout->text(line, sink->size, sink->colour, 48, line_top);
                // Rejoining lines with single spaces gives back the text only if the wrapping
                // breaks at single spaces and drops nothing else.
                sink->joined += (sink->joined.empty() ? "" : " ") + std::string(line);
            },
            &sink);
        EXPECT_EQ(sink.joined, text) << "the paragraph is drawn whole";
        return height;
    }
};

// One line per call, positions in pixels: text, pixel size, colour, rectangle.
std::vector<std::string> described(const std::vector<DrawCall> &calls)
{
    std::vector<std::string> lines;
    for (const DrawCall &call : calls) {
        char line[600];
        const char *kind = call.kind == DrawCall::clear ? "clear" : call.kind == DrawCall::fill ? "fill" : "text";
        // A text drawn at other than its texture's full size gets a suffix, so a stretched texture
        // shows up as a differing line.
        if (call.kind == DrawCall::texture)
            SDL_snprintf(line, sizeof line, "text \"%s\" %dpx #%06X at (%.2f, %.2f)%s", call.text.c_str(),
                         call.pixel_size, call.colour, call.rect.x, call.rect.y,
                         call.whole_texture ? "" : " not as big as its texture");
        else
            SDL_snprintf(line, sizeof line, "%s #%06X (%.2f, %.2f, %.2f, %.2f)", kind, call.colour, call.rect.x,
                         call.rect.y, call.rect.w, call.rect.h);
        lines.push_back(line);
    }
    return lines;
}

// The layout brought to pixels at scale s, as the frame must draw it.
std::vector<DrawCall> scaled(std::vector<DrawCall> calls, float s)
{
    for (DrawCall &call : calls) {
        call.rect = {call.rect.x * s, call.rect.y * s, call.rect.w * s, call.rect.h * s};
        // The pixel size is truncated, not rounded. At scale 700/600, size 22 gives 25.67, which
        // becomes 25, as FontSizesScaleWithTheWindowHeightTruncated expects.
        if (call.kind == DrawCall::texture)
            call.pixel_size = static_cast<int>(s * static_cast<float>(call.pixel_size));
    }
    return calls;
}

}  // namespace

// Buttons are 52 units high on a 64-unit pitch, with the last top at 512 and its bottom at 564.
// Their width is 1000 - 2 x 48 = 904. The working screen has none.
TEST_F(Screens, ButtonsPerScreenStandAboveTheBottomEdge)
{
    struct Case {
        Screen screen;
        int found;
        std::vector<ButtonAction> actions;
        std::vector<float> tops;
    };
    const Case cases[] = {
        {SCREEN_START,
         1,
         {ACTION_USE_FOUND_COPY, ACTION_CHOOSE_INSTALLER, ACTION_CHOOSE_FOLDER, ACTION_QUIT},
         {320, 384, 448, 512}},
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

// The selection is clamped into the buttons that exist. 7 becomes 2 and -1 becomes 0 on three
// buttons, and 2 becomes 1 on two. With no buttons it becomes 0.
TEST_F(Screens, LayoutClampsTheSelection)
{
    struct Case {
        Screen screen;
        int selected;
        int expected;
    };
    const Case cases[] = {
        {SCREEN_BUILT, 7, 2},   {SCREEN_BUILT, -1, 0}, {SCREEN_BUILT, 1, 1},
        {SCREEN_WORKING, 3, 0}, {SCREEN_FAILED, 2, 1},
    };
    for (const Case &c : cases) {
        current_screen = c.screen;
        selected_button = c.selected;
        lay_out_buttons(1000);
        EXPECT_EQ(selected_button, c.expected) << "screen " << c.screen << " from " << c.selected;
    }
}

// The accent bar fills rows 0 to 3. The first button spans 384 to 436 with its 6-unit marker at x
// 48, the gap runs 436 to 448, and the next face starts at 448.
TEST_F(Screens, StartScreenShowsBackgroundBarAndSelectedButton)
{
    SDL_Surface *shot = frame();
    EXPECT_EQ(pixel_at(shot, 999, 599), (Rgb{10, 14, 28}));
    EXPECT_EQ(pixel_at(shot, 500, 3), accent);
    EXPECT_EQ(pixel_at(shot, 500, 4), (Rgb{10, 14, 28}));
    EXPECT_EQ(pixel_at(shot, 50, 400), accent);              // marker of the selected first button
    EXPECT_EQ(pixel_at(shot, 900, 400), (Rgb{42, 56, 96}));  // its face
    EXPECT_EQ(pixel_at(shot, 900, 470), (Rgb{22, 28, 52}));  // the next button's face
    EXPECT_EQ(pixel_at(shot, 900, 440), (Rgb{10, 14, 28}));  // the gap between them
    SDL_DestroySurface(shot);
}

TEST_F(Screens, ProgressBarFollowsTheStatus)
{
    current_screen = SCREEN_WORKING;

    // The track spans x 48 to 952. Half of its 904 units is 452, so the fill's last column is 499
    // and row 314 is already background.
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

    // 1.2 x 904 gives a 1084.8-unit fill, which passes 952 and reaches column 990.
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

// The title rows start at 112 and the detail rows at 156. Only the title's colour depends on the
// screen.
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

// Without a found copy the prompt is drawn at 18. With one, the "Found: " line is drawn at 16.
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
    // At scale 700/600, the sizes 40, 22 and 18 become 46.67, 25.67 and 21, truncated to 46, 25
    // and 21.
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
    // Cleared so that tests after this one draw no version.
    version_number[0] = '\0';
}

TEST_F(Screens, FoundLineStartsBelowTheIntro)
{
    copy_found = 1;
    SDL_strlcpy(found_copy_path, "/home/player/GOG Games/RALLOX", sizeof found_copy_path);
    SDL_Surface *shot = frame();
    // The intro takes two lines at W 1000 (112 + 2 x 27); the found line's box
    // starts 12 below, its capitals a few pixels lower (under the room the
    // font keeps for accents).
    int first_row = -1;
    // Searches below the intro for the first row with anything other than background across the
    // text's width.
    for (int y = 170; y < 260 && first_row < 0; ++y) {
        for (int x = 48; x < 952; ++x) {
            if (!(pixel_at(shot, x, y) == Rgb{10, 14, 28})) {
                first_row = y;
                break;
            }
        }
    }
    EXPECT_GE(first_row, 178);
    EXPECT_LT(first_row, 186);
    SDL_DestroySurface(shot);
}

TEST_F(Screens, VersionStands18UnitsRightOfTheTitle)
{
    int title_width = 0, h = 0;
    // The title's width at its scale-1 pixel size, from which the version's expected column
    // follows.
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
    // Cleared right after drawing, so the second frame below is drawn without a version.
    version_number[0] = '\0';
    const int column = first_drawn_column(shot);
    EXPECT_GE(column, 48 + title_width + 18);
    EXPECT_LT(column, 48 + title_width + 18 + 4);  // the digit's own left bearing
    SDL_DestroySurface(shot);

    shot = frame();
    // With an empty version number nothing is drawn beside the title.
    EXPECT_EQ(first_drawn_column(shot), -1);
    SDL_DestroySurface(shot);
}

// Every screen at three window sizes, driven through the loop: the scale,
// each rectangle, each text with its origin, pixel size and colour, the
// labels of selected and other buttons, and the bar at exactly 0 (an empty
// fill on the track, not the block of an unknown amount).
TEST_F(Screens, EveryScreenAtEveryWindowSize)
{
    // Colours as 0xRRGGBB, the form the recorded draw calls carry.
    constexpr int background = 0x0A0E1C, accent_fill = 0xF0D020, track_fill = 0x303850;
    constexpr int face = 0x161C34, selected_face = 0x2A3860;
    const std::string intro =
        "The off-road racer from 2000, rebuilt for today's computers. It needs your own copy of RALLOX from GOG: "
        "this builds the game from it, once, on this computer.";
    const std::string prompt = "Show it where your copy is: the GOG installer, or the folder it was installed in.";
    const std::string found = "/home/player/GOG Games/RALLOX";
    const std::vector<std::string> start_with_copy = {"Use the copy found here", "Choose the GOG installer (.exe)",
                                                      "Choose the installed game's folder", "Quit"};
    const std::vector<std::string> start_without_copy = {"Choose the GOG installer (.exe)",
                                                         "Choose the installed game's folder", "Quit"};
    const std::vector<std::string> built = {"Play", "Add the fan cars and maps (1.9 GB download)", "Quit"};
    const std::vector<std::string> failed = {"Back", "Quit"};

    struct Case {
        const char *name;
        Screen screen;
        int copy_found;
        int selected;
        const char *title, *detail;
        double progress;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {"start with a copy", SCREEN_START, 1, 1, "", "", -1, start_with_copy},
        {"start without a copy", SCREEN_START, 0, 2, "", "", -1, start_without_copy},
        {"working at exactly 0",
         SCREEN_WORKING,
         0,
         0,
         "Checking your copy of RALLOX",
         "Data/Tracks/quarry.trk",
         0.0,
         {}},
        {"built", SCREEN_BUILT, 0, 0, "Built", "RALLOX is ready", 1.0, built},
        {"failed", SCREEN_FAILED, 0, 1, "Could not unpack the installer", "cannot start innoextract.exe", 0.4, failed},
    };
    SDL_strlcpy(version_number, "1.4.0", sizeof version_number);
    // Scales 1, 2 and 7/6. The last gives a logical width of 1000 / (7/6), about 857.
    for (auto [width, height] : {std::pair{1000, 600}, {2000, 1200}, {1000, 700}}) {
        resize_test_window(width, height);
        const float s = static_cast<float>(height) / 600.0f;
        const float w = static_cast<float>(width) / s;  // the frame's width in logical units
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + ", " + c.name);
            current_screen = c.screen;
            copy_found = c.copy_found;
            SDL_strlcpy(found_copy_path, found.c_str(), sizeof found_copy_path);
            selected_button = c.selected;
            SDL_strlcpy(status.title, c.title, sizeof status.title);
            SDL_strlcpy(status.detail, c.detail, sizeof status.detail);
            status.progress = c.progress;
            status.done.store(c.screen == SCREEN_WORKING ? 0 : 1);  // a job runs while the working screen shows

            start_recording_draws();
            // Runs a whole iteration of the loop, so the scale is set from the window there and
            // not taken from ui_scale.
            ASSERT_TRUE(run_loop_iteration());
            const std::vector<DrawCall> drawn = stop_recording_draws();
            EXPECT_EQ(ui_scale, s);

            Layout layout;
            layout.clear(background);
            layout.fill(accent_fill, 0, 0, w, 4);
            layout.text("RALLOX", 40, 0xF8D830, 48, 36);
            int title_width = 0, title_height = 0;
            get_text_texture("RALLOX", static_cast<int>(s * 40), 0xF8D830, &title_width, &title_height);
            // The title's width is measured in pixels at the scaled size and divided back to
            // logical units, then the version sits 18 units right of it.
            layout.text("1.4.0", 18, 0x9098B0, (static_cast<float>(title_width) / s + 48) + 18, 56);
            if (c.screen == SCREEN_START) {
                // The found line or prompt starts 12 units below the intro's bottom, its top 112
                // plus the height the wrapping returned.
                const float below = (layout.paragraph(112, w - 96, intro, 20, 0xE8E8F0) + 112) + 12;
                if (c.copy_found)
                    layout.paragraph(below, w - 96, "Found: " + found, 16, 0x9AD0FF);
                else
                    layout.paragraph(below, w - 96, prompt, 18, 0xB8B8C8);
            } else {
                layout.text(c.title, 26, c.screen == SCREEN_FAILED ? 0xFF7060 : 0xFFFFFF, 48, 112);
                layout.paragraph(156, w - 96, c.detail, 17, 0xB8B8C8);
            }
            if (c.screen == SCREEN_WORKING) {
                layout.fill(track_fill, 48, 300, w - 96, 14);
                // At exactly 0 the fill is still drawn, with width 0. This is how 0 differs from
                // the 120-unit block of an unknown amount.
                layout.fill(accent_fill, 48, 300, 0, 14);
            }
            const int n = static_cast<int>(c.labels.size());
            for (int k = 0; k < n; ++k) {
                // Buttons are stacked up from the bottom. With n buttons the first top is 576 -
                // 64n, so 4 buttons start at 320.
                const float top = static_cast<float>(576 - 64 * n + 64 * k);
                const bool selected = k == c.selected;
                layout.fill(selected ? selected_face : face, 48, top, w - 96, 52);
                if (selected)
                    layout.fill(accent_fill, 48, top, 6, 52);
                // Labels sit 24 units inside the button and 12 below its top.
                layout.text(c.labels[k], 22, selected ? 0xF8D830 : 0xE0E0E8, 72, top + 12);
            }

            // Compared as text lines, so a mismatch names the call that differs.
            EXPECT_EQ(described(drawn), described(scaled(layout.calls, s)));
            EXPECT_EQ(button_count, n);
            for (int k = 0; k < n; ++k) {
                const ButtonRect &r = button_rects[k];  // logical units, not scaled
                EXPECT_EQ(std::vector<float>({r.x, r.y, r.w, r.h}),
                          std::vector<float>({48, static_cast<float>(576 - 64 * n + 64 * k), w - 96, 52}));
            }
        }
    }
    // Put back so that later tests don't see a job as running.
    status.done.store(1);
    version_number[0] = '\0';
}

// The detail is drawn whole, all of its up to 1023 characters, wrapped from
// y 156 in lines 1.35 x 17 apart.
TEST_F(Screens, FailedScreenDrawsTheWholeDetailWrapped)
{
    std::string detail;
    // Each word is "w", three digits and a space, 5 bytes. 204 words give 1020 bytes, and "end"
    // brings the detail to 1023.
    for (int i = 0; detail.size() < 1020; ++i)
        detail += "w" + std::to_string(1000 + i).substr(1) + " ";
    detail += "end";
    ASSERT_EQ(detail.size(), 1023u);
    SDL_strlcpy(status.title, "Compiling failed", sizeof status.title);
    SDL_strlcpy(status.detail, detail.c_str(), sizeof status.detail);
    current_screen = SCREEN_FAILED;

    start_recording_draws();
    ASSERT_TRUE(run_loop_iteration());
    const std::vector<DrawCall> drawn = stop_recording_draws();

    std::string joined;
    int lines = 0;
    for (const DrawCall &call : drawn) {
        // Picks out detail lines by their colour and 17-pixel size. The title is drawn at 26 in
        // another colour.
        if (call.kind != DrawCall::texture || call.colour != 0xB8B8C8 || call.pixel_size != 17)
            continue;
        EXPECT_EQ(call.rect.x, 48);
        // Lines are 1.35 x 17 = 22.95 units apart, starting at 156.
        EXPECT_FLOAT_EQ(call.rect.y, 156 + lines * 1.35f * 17);
        joined += (joined.empty() ? "" : " ") + call.text;
        ++lines;
    }
    EXPECT_EQ(joined, detail);
    EXPECT_GT(lines, 5);
}

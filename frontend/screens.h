#pragma once
// The window's four screens and their buttons, and the drawing of one frame.
// Everything is laid out in logical units: the window is 600 units high and
// one unit is ui_scale pixels. Main thread only.
#include <cstdint>

enum Screen : int32_t {
    SCREEN_START = 0,    ///< intro, found copy or prompt; choose a copy
    SCREEN_WORKING = 1,  ///< a job runs: status title, detail, progress bar
    SCREEN_BUILT = 2,    ///< status; play, fan pack, quit
    SCREEN_FAILED = 3,   ///< status title in red; back, quit
};

enum ButtonAction : int32_t {
    ACTION_USE_FOUND_COPY = 0,
    ACTION_CHOOSE_INSTALLER = 1,
    ACTION_CHOOSE_FOLDER = 2,
    ACTION_PLAY = 3,
    ACTION_ADD_FAN_PACK = 4,
    ACTION_QUIT = 5,
    ACTION_BACK = 6,
};

struct ButtonRect {
    float x, y, w, h;  ///< logical units, laid out like an SDL_FRect
};

extern const char *const button_labels[7];  ///< indexed by ButtonAction

extern Screen current_screen;  ///< switched by the loop; starts as SCREEN_START
/// The buttons of the last drawn frame, which the next iteration's input is
/// judged against. Entries from button_count on are stale.
extern ButtonRect button_rects[8];
extern ButtonAction button_actions[8];
extern int button_count;
extern int selected_button;  ///< moved freely by input, clamped by each layout

/// Draws the whole frame of current_screen at logical_width (the window's
/// width in logical units): header, the screen's block from a copy of the
/// status taken under status_lock, and the buttons. Does not present: the
/// loop presents once the screenshot hook has had its chance to read the
/// target back.
void draw_frame(float logical_width);

/// Rebuilds the button list of current_screen (copy_found decides the start
/// screen's), clamps selected_button into it and draws the buttons.
void lay_out_buttons(float logical_width);

// Test seams: the product never calls or sets these.
/// The start screen with its first button selected and no buttons laid out.
void reset_screens();

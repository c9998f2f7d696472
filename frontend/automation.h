#pragma once
// Hooks for unattended runs. RALLOX_LAUNCHER_PRESS presses one button in the
// sixth loop iteration; RALLOX_LAUNCHER_SHOT saves each screen shown for 20
// frames in a row as "<prefix>-<screen>.bmp" and decides when the run ends.
// Main thread only.

extern const char *press_button;  ///< RALLOX_LAUNCHER_PRESS as decimal text, or null
extern const char *shot_prefix;   ///< RALLOX_LAUNCHER_SHOT, or null
extern int stable_frames;         ///< consecutive frames on one screen
extern int previous_screen;       ///< screen of the last frame; -1 before the first

/// Reads both variables once (an empty value counts as set).
void read_automation_variables();

/// Start of an iteration: when press_button is set and frame_counter is 5,
/// pushes one zeroed SDL_EVENT_USER, which the same iteration's event pass
/// turns into activate_button(SDL_atoi(press_button)).
void push_scripted_press();

/// Called once per frame when shot_prefix is set, after the frame is drawn
/// and right before it is presented (the presented buffer is not readable on
/// every renderer). Counts the frame; at the 20th in a row on one screen
/// saves the file. True when the loop is to end right after this frame.
bool screenshot_hook();

// Test seams: the product never calls or sets these.
/// No automation variables, and the frame count of the screenshot hook as at start.
void reset_automation();

#pragma once
// The window loop on the main thread: input, job start and end, dialogs,
// one drawn frame per iteration, the automation hooks, and the shutdown.
#include <SDL3/SDL.h>
#include <atomic>

#include "setup/roots.h"

/// Raised by dialog_result_callback (release) after it wrote dialog_path;
/// the loop tests it (acquire) before reading the path, then lowers it.
extern std::atomic<int> dialog_done;
extern PathBuffer dialog_path;  ///< the last dialog's path; empty after a cancel or an error
/// Main thread: raised when a dialog opens, lowered when the loop picks its
/// answer up. Meanwhile no button opens another dialog or starts a job.
extern bool dialog_open;

/// Runs iterations until the loop ends, then ends the programs jobs started
/// and theirs (end_job_children). When a job still runs, or a dialog is
/// open, the process ends here at once (exit code 0) without shutting SDL
/// down under the worker or the dialog's thread; otherwise it returns and
/// the caller calls SDL_Quit. argc and argv are handed on to the game by "Play".
void run_window_loop(int argc, char **argv);

/// One iteration: scripted press, events (a SIGHUP counts as a quit event),
/// dialog answer, job end, frame counter, scale, frame, screenshot hook.
/// False when the loop ends; once that is decided, the iteration's later
/// activations and its dialog pick-up are ignored.
bool run_loop_iteration();

/// Carries out the action of button index of the last drawn frame; ignored
/// when out of range, while SCREEN_WORKING is shown, once the iteration has
/// decided to end the loop, and, while a dialog is open, for every button
/// that would open a dialog or start a job.
void activate_button(int index);

/// Shows SCREEN_WORKING, sets done 0 then ok 1, and runs body on a detached
/// thread named "setup". A thread that cannot be created ends as a failed job.
void start_job(SDL_ThreadFunction body);

/// Answer of both dialogs, on any thread: keeps the first chosen path and
/// raises dialog_done, also after a cancel or an error.
void SDLCALL dialog_result_callback(void *userdata, const char *const *filelist, int filter);

// Test seams: the product never calls or sets these.
/// No dialog open, no answer pending and no launcher arguments: the loop as
/// at start.
void reset_main_loop();

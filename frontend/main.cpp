// rallox-launcher: builds RALLOX from the user's copy once, then starts it.
#include <SDL3/SDL.h>
#include <SDL3/SDL_main.h>

#include "automation.h"
#include "copy_search.h"
#include "headless.h"
#include "log_output.h"
#include "main_loop.h"
#include "startup.h"

#include "setup/job_children.h"
#include "setup/platform.h"
#include "setup/status.h"

int main(int argc, char **argv)
{
    log_to_redirected_standard_error();
    status_lock = SDL_CreateMutex();
    contain_child_processes();
    // Exit skips the ends below when a library calls it (Xlib's, when the
    // display goes away), and runs them once more, doing no harm, after main.
    call_before_exit(end_job_children);
    resolve_folders();
    read_version_line();
    const CommandLine options = parse_command_line(argc, argv);

    if (options.source_arg) {
        // A quit request by signal ends the job's programs before the launcher.
        end_after_quit_signals(end_job_children);
        const int exit_code = run_headless(options.source_arg, options.fan_pack, options.no_launch, argv);
        // A job failed by a quit signal's end does not end the run with 1.
        wait_for_quit_signal_end();
        return exit_code;
    }
    if (!options.force_window) {
        const QuickStart start = try_quick_start(argc, argv);
        if (start != QuickStart::no_current_build)
            return start == QuickStart::started ? 0 : 1;
    }
    quit_on_hangup();  // a closed terminal ends the loop as a closed window does
    if (!open_window())
        return 1;
    find_installed_copy();
    read_automation_variables();
    run_window_loop(argc, argv);
    SDL_Quit();
    return 0;
}

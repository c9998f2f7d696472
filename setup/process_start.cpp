/*
 * Turns a ProcessOptions into a set of SDL process properties, starts the child from them and
 * frees the set again. Only options that are turned on become properties, so SDL's own defaults
 * hold for everything else.
 */
#include "process_start.h"

#include <SDL3/SDL.h>

SDL_Process *start_process(const char *const *args, const ProcessOptions &options)
{
    SDL_PropertiesID props = SDL_CreateProperties();
    SDL_SetPointerProperty(props, SDL_PROP_PROCESS_CREATE_ARGS_POINTER, const_cast<char **>(args));
    if (options.environment)
        SDL_SetPointerProperty(props, SDL_PROP_PROCESS_CREATE_ENVIRONMENT_POINTER, options.environment);
    if (options.working_directory)
        SDL_SetStringProperty(props, SDL_PROP_PROCESS_CREATE_WORKING_DIRECTORY_STRING, options.working_directory);
    if (options.capture_output)
        SDL_SetNumberProperty(props, SDL_PROP_PROCESS_CREATE_STDOUT_NUMBER, SDL_PROCESS_STDIO_APP);
    if (options.merge_errors)
        SDL_SetBooleanProperty(props, SDL_PROP_PROCESS_CREATE_STDERR_TO_STDOUT_BOOLEAN, true);
    if (options.background)
        SDL_SetBooleanProperty(props, SDL_PROP_PROCESS_CREATE_BACKGROUND_BOOLEAN, true);
    SDL_Process *process = SDL_CreateProcessWithProperties(props);
    // The set is freed straight after the create call, whether or not a process was made.
    SDL_DestroyProperties(props);
    return process;
}

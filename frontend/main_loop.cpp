#include "main_loop.h"

#include "startup.h"

void run_window_loop()
{
    bool quit_requested = false;
    while (!quit_requested) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_EVENT_QUIT)
                quit_requested = true;
            else if (event.type == SDL_EVENT_KEY_DOWN && event.key.key == SDLK_ESCAPE)
                quit_requested = true;
        }
        SDL_SetRenderDrawColor(renderer, 10, 14, 28, 255);
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
    }
}

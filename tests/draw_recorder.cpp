/*
 * Wraps SDL's draw-colour, clear, fill and texture calls, and each one still calls the real SDL
 * function. The draw colour is tracked even when not recording, so the first clear or fill
 * recorded after a start carries the colour set before it. A texture draw is looked up in
 * text_cache to learn its text, colour and size.
 */
#include "draw_recorder.h"

#include "text_cache.h"

namespace {

bool recording = false;
std::vector<DrawCall> calls;
int draw_colour = 0;

}  // namespace

void start_recording_draws()
{
    calls.clear();
    recording = true;
}

std::vector<DrawCall> stop_recording_draws()
{
    recording = false;
    // Moves the record out; the next start clears it, since a moved-from vector is only valid, not
    // promised empty.
    return std::move(calls);
}

// Called instead of SDL's functions; each hands on to the real one.
extern "C" {

bool __real_SDL_SetRenderDrawColor(SDL_Renderer *renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a);
bool __real_SDL_RenderClear(SDL_Renderer *renderer);
bool __real_SDL_RenderFillRect(SDL_Renderer *renderer, const SDL_FRect *rect);
bool __real_SDL_RenderTexture(SDL_Renderer *renderer, SDL_Texture *texture, const SDL_FRect *source,
                              const SDL_FRect *target);

bool __wrap_SDL_SetRenderDrawColor(SDL_Renderer *renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a)
{
    // Alpha is dropped: r 0x12, g 0x34, b 0x56 become 0x123456.
    draw_colour = r << 16 | g << 8 | b;
    return __real_SDL_SetRenderDrawColor(renderer, r, g, b, a);
}

bool __wrap_SDL_RenderClear(SDL_Renderer *renderer)
{
    if (recording)
        calls.push_back({DrawCall::clear, draw_colour, {}, {}});
    return __real_SDL_RenderClear(renderer);
}

bool __wrap_SDL_RenderFillRect(SDL_Renderer *renderer, const SDL_FRect *rect)
{
    if (recording)
        calls.push_back({DrawCall::fill, draw_colour, rect ? *rect : SDL_FRect{}, {}});
    return __real_SDL_RenderFillRect(renderer, rect);
}

bool __wrap_SDL_RenderTexture(SDL_Renderer *renderer, SDL_Texture *texture, const SDL_FRect *source,
                              const SDL_FRect *target)
{
    if (recording) {
        // The texture was just handed out by the cache, so its slot tells the text.
        DrawCall call = {DrawCall::texture, -1, target ? *target : SDL_FRect{}, "<not from the cache>"};
        // Every entry is checked, so if two hold the same texture the later one wins.
        for (const TextCacheEntry &entry : text_cache) {
            if (entry.texture == texture) {
                call.colour = entry.colour;
                call.text = entry.text;
                call.pixel_size = entry.pixel_size;
                // A 40 by 12 texture drawn with no source rectangle to a 40 by 12 target counts as
                // whole.
                call.whole_texture = !source && target && target->w == static_cast<float>(entry.width) &&
                                     target->h == static_cast<float>(entry.height);
            }
        }
        calls.push_back(call);
    }
    return __real_SDL_RenderTexture(renderer, texture, source, target);
}

}  // extern "C"

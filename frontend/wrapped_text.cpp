/*
 * Wraps a paragraph greedily: each word joins the current line while the line's measured width,
 * divided by ui_scale, stays within max_width; otherwise the line goes to the sink and the word
 * starts the next. draw_wrapped_text passes draw_line, which renders each line at the left margin.
 */
#include "wrapped_text.h"

#include <SDL3/SDL.h>

#include "text_cache.h"
#include "window_state.h"

namespace {

struct LineStyle {
    int pixel_size;
    int colour;
};

void draw_line(void *context, const char *line, float top)
{
    const LineStyle *style = static_cast<const LineStyle *>(context);
    int width = 0, height = 0;
    SDL_Texture *texture = get_text_texture(line, style->pixel_size, style->colour, &width, &height);
    // The position is scaled to pixels, but the size is the texture's own, already in pixels; a
    // null texture leaves a gap while the layout goes on.
    const SDL_FRect target = {margin * ui_scale, top * ui_scale, static_cast<float>(width), static_cast<float>(height)};
    if (texture)
        SDL_RenderTexture(renderer, texture, nullptr, &target);
}

bool is_separator(char c) { return c == ' ' || c == '\n'; }

}  // namespace

float lay_out_wrapped_text(float top, float max_width, const char *text, int size, int colour, WrappedLineSink sink,
                           void *context)
{
    if (text[0] == '\0')
        return 0;
    const int pixel_size = font_pixel_size(size);
    const float line_height = 1.35f * static_cast<float>(size);
    float y = top;
    char line[512] = "";
    char word[256];
    // 511 bytes of line, one blank, 255 of word and the terminator make 768.
    char candidate[768];  // line, blank, word: never cut

    const char *p = text;
    while (*p) {
        size_t take = 0;
        while (take < 255 && p[take] && !is_separator(p[take]))
            ++take;
        SDL_memcpy(word, p, take);
        word[take] = '\0';

        SDL_snprintf(candidate, sizeof candidate, "%s%s%s", line, line[0] ? " " : "", word);
        int width = 0, height = 0;
        get_text_texture(candidate, pixel_size, colour, &width, &height);
        // An empty line takes the word even when it is too wide, so an overlong word stands alone
        // instead of following an empty line.
        if (static_cast<float>(width) / ui_scale > max_width && line[0]) {
            sink(context, line, y);
            y += line_height;
            SDL_strlcpy(line, word, sizeof line);
        } else {
            SDL_strlcpy(line, candidate, sizeof line);
        }

        const char after = p[take];
        if (after == '\n') {
            if (line[0])
                sink(context, line, y);
            y += line_height;  // an empty line takes its step too
            line[0] = '\0';
        }
        p += take;
        if (is_separator(after))
            ++p;
    }
    if (line[0]) {
        sink(context, line, y);
        y += line_height;
    }
    // Example: "ab\n\ncd" at size 20 steps 27 per line, puts "cd" at top+54 and returns 81.
    return y - top;
}

float draw_wrapped_text(float top, float max_width, const char *text, int size, int colour)
{
    LineStyle style = {font_pixel_size(size), colour};
    return lay_out_wrapped_text(top, max_width, text, size, colour, draw_line, &style);
}

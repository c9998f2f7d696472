#include "text_cache.h"

#include "window_state.h"

TextCacheEntry text_cache[96];

namespace {

int find_hit(const char *text, int pixel_size, int colour)
{
    for (int i = 0; i < 96; ++i) {
        const TextCacheEntry &entry = text_cache[i];
        if (entry.texture && !entry.cut && entry.pixel_size == pixel_size && entry.colour == colour &&
            SDL_strcmp(entry.text, text) == 0)
            return i;
    }
    return -1;
}

// Slot 0 is never tested for being free: a free slot keeps stamp 0, which no
// used slot is below, so an empty cache fills from 95 down and slot 0 last.
int choose_slot()
{
    int choice = 0;
    for (int i = 1; i < 96; ++i) {
        if (!text_cache[i].texture || text_cache[i].last_used_frame < text_cache[choice].last_used_frame)
            choice = i;
    }
    return choice;
}

int measure_width(const char *text)
{
    int width = 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
        if (FT_Load_Char(font_face, *p, FT_LOAD_DEFAULT) == 0)
            width += static_cast<int>(font_face->glyph->advance.x >> 6);
    }
    return width < 1 ? 1 : width;
}

// Where glyphs overlap the larger coverage wins; every touched pixel carries
// the full colour with the coverage as straight alpha.
void render_glyphs(const char *text, int colour, int ascent, int width, int height, unsigned char *pixels)
{
    const unsigned char red = static_cast<unsigned char>((colour >> 16) & 0xFF);
    const unsigned char green = static_cast<unsigned char>((colour >> 8) & 0xFF);
    const unsigned char blue = static_cast<unsigned char>(colour & 0xFF);
    int pen = 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
        if (FT_Load_Char(font_face, *p, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot glyph = font_face->glyph;
        const FT_Bitmap &bitmap = glyph->bitmap;
        const int x0 = pen + glyph->bitmap_left;
        const int y0 = ascent - glyph->bitmap_top;
        for (int r = 0; r < static_cast<int>(bitmap.rows); ++r) {
            const int y = y0 + r;
            if (y < 0 || y >= height)
                continue;
            for (int c = 0; c < static_cast<int>(bitmap.width); ++c) {
                const int x = x0 + c;
                if (x < 0 || x >= width)
                    continue;
                const unsigned char coverage = bitmap.buffer[r * bitmap.pitch + c];
                unsigned char *target = pixels + (static_cast<size_t>(y) * width + x) * 4;
                if (coverage > target[3]) {
                    target[0] = red;
                    target[1] = green;
                    target[2] = blue;
                    target[3] = coverage;
                }
            }
        }
        pen += static_cast<int>(glyph->advance.x >> 6);
    }
}

}  // namespace

SDL_Texture *get_text_texture(const char *text, int pixel_size, int colour, int *out_width, int *out_height)
{
    const int hit = find_hit(text, pixel_size, colour);
    if (hit >= 0) {
        TextCacheEntry &entry = text_cache[hit];
        entry.last_used_frame = frame_counter;
        *out_width = entry.width;
        *out_height = entry.height;
        return entry.texture;
    }

    TextCacheEntry &slot = text_cache[choose_slot()];
    if (slot.texture) {
        SDL_DestroyTexture(slot.texture);
        slot.texture = nullptr;
    }

    FT_Set_Pixel_Sizes(font_face, 0, static_cast<FT_UInt>(pixel_size));
    const int ascent = static_cast<int>(font_face->size->metrics.ascender >> 6);
    const int descent = static_cast<int>((-font_face->size->metrics.descender) >> 6);
    const int height = ascent + descent;
    const int width = measure_width(text);

    SDL_Texture *texture = nullptr;
    // Without a pixel buffer the text counts as a texture that could not be
    // made: null, but the layout still gets the measured size.
    if (height > 0) {
        auto *pixels = static_cast<unsigned char *>(SDL_calloc(static_cast<size_t>(width) * height, 4));
        if (pixels) {
            render_glyphs(text, colour, ascent, width, height, pixels);
            texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, width, height);
            if (texture) {
                SDL_UpdateTexture(texture, nullptr, pixels, width * 4);
                SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
            }
            SDL_free(pixels);
        }
    }

    // A cut copy would match the request for its first 255 bytes alone and
    // hand out this longer text's picture.
    slot.cut = SDL_strlcpy(slot.text, text, sizeof slot.text) >= sizeof slot.text;
    slot.pixel_size = pixel_size;
    slot.colour = colour;
    slot.texture = texture;
    slot.width = width;
    slot.height = height;
    slot.last_used_frame = frame_counter;
    *out_width = width;
    *out_height = height;
    return texture;
}

void reset_text_cache()
{
    for (TextCacheEntry &entry : text_cache) {
        if (entry.texture)
            SDL_DestroyTexture(entry.texture);
        entry = {};
    }
}

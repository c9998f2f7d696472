#pragma once
// One-line text textures rendered with FreeType from the embedded font, kept
// in a 96-slot cache keyed by (text, pixel size, colour). Main thread only,
// while a frame is drawn; also the window's only way of measuring text.
#include <SDL3/SDL.h>
#include <cstdint>

struct TextCacheEntry {
    char text[256];  ///< truncating copy of the text
    bool cut;        ///< text did not fit: the slot matches no request
    int32_t pixel_size;
    int32_t colour;            ///< 0xRRGGBB
    SDL_Texture *texture;      ///< null: the slot is free
    int32_t width;             ///< pixels
    int32_t height;            ///< pixels
    uint64_t last_used_frame;  ///< frame_counter at creation or last hit
};

extern TextCacheEntry text_cache[96];  ///< never cleared; a texture dies when its slot is reused

/// Texture of text (bytes as character codes, no kerning) at pixel_size in
/// colour 0xRRGGBB: ABGR8888, straight alpha, blend mode BLEND. Width is the
/// sum of the glyph advances (at least 1), height the face's ascent + descent.
/// Both outputs are always written with that measured size. The texture is
/// owned by the cache and valid only until the next call; null when it could
/// not be made. A hit restamps its slot; a miss fills a free slot (95 down
/// to 0) or replaces the least recently used one (lowest index on a tie).
SDL_Texture *get_text_texture(const char *text, int pixel_size, int colour, int *out_width, int *out_height);

// Test seams: the product never calls or sets these.
/// Destroys every cached texture and empties every slot.
void reset_text_cache();

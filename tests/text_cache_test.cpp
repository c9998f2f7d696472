#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "text_cache.h"
#include "window_fixture.h"

namespace {

struct TextCache : testing::Test {
    void SetUp() override
    {
        open_test_window();
        reset_text_cache();
        frame_counter = 1;
    }

    int used_slots() const
    {
        int used = 0;
        for (const TextCacheEntry &entry : text_cache)
            used += entry.texture != nullptr;
        return used;
    }
};

// Draws the texture alone on black and reads the target back.
SDL_Surface *draw_on_black(SDL_Texture *texture, int width, int height)
{
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    const SDL_FRect target = {10, 10, static_cast<float>(width), static_cast<float>(height)};
    SDL_RenderTexture(renderer, texture, nullptr, &target);
    return SDL_RenderReadPixels(renderer, nullptr);
}

}  // namespace

TEST_F(TextCache, EmptyTextIsATransparentPixelWideLineOfFullHeight)
{
    int text_width = 0, text_height = 0;
    get_text_texture("RALLOX", 20, 0xFFFFFF, &text_width, &text_height);
    int width = 0, height = 0;
    SDL_Texture *texture = get_text_texture("", 20, 0xFFFFFF, &width, &height);

    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(width, 1);
    EXPECT_EQ(height, text_height);  // ascent + descent, whatever the text
    EXPECT_GT(height, 0);
    EXPECT_STREQ(text_cache[94].text, "");
    EXPECT_EQ(text_cache[94].texture, texture);

    SDL_Surface *shot = draw_on_black(texture, width, height);
    EXPECT_FALSE(has_colour(shot, {0, 0, 20, 40}, {255, 255, 255}));
    EXPECT_EQ(pixel_at(shot, 10, 10 + height / 2), (Rgb{0, 0, 0}));
    SDL_DestroySurface(shot);
}

TEST_F(TextCache, GlyphsCarryTheRequestedColourInTheirRgbByteOrder)
{
    int width = 0, height = 0;
    SDL_Texture *texture = get_text_texture("RALLOX", 40, 0xF8D830, &width, &height);
    ASSERT_NE(texture, nullptr);
    SDL_Surface *shot = draw_on_black(texture, width, height);
    const SDL_Rect area = {10, 10, width, height};
    EXPECT_TRUE(has_colour(shot, area, {0xF8, 0xD8, 0x30}));   // full coverage: the colour itself
    EXPECT_FALSE(has_colour(shot, area, {0x30, 0xD8, 0xF8}));  // swapped channels
    SDL_DestroySurface(shot);
}

TEST_F(TextCache, FillsFromTheLastSlotDownThenReplacesTheLeastRecentlyUsed)
{
    for (int i = 0; i < 96; ++i) {
        int w = 0, h = 0;
        get_text_texture(("t" + std::to_string(i)).c_str(), 20, 0xFFFFFF, &w, &h);
        ASSERT_EQ(text_cache[95 - i].text, "t" + std::to_string(i)) << "request " << i;
    }
    EXPECT_EQ(used_slots(), 96);

    // A hit renders nothing and restamps its slot: "t95" in slot 0 becomes
    // the newest, so slot 1 ("t94") is now the oldest with the lowest index.
    frame_counter = 2;
    int w = 0, h = 0;
    SDL_Texture *before = text_cache[0].texture;
    EXPECT_EQ(get_text_texture("t95", 20, 0xFFFFFF, &w, &h), before);
    EXPECT_EQ(text_cache[0].last_used_frame, 2u);

    get_text_texture("new one", 20, 0xFFFFFF, &w, &h);
    EXPECT_STREQ(text_cache[1].text, "new one");
    EXPECT_STREQ(text_cache[0].text, "t95");
    get_text_texture("new two", 20, 0xFFFFFF, &w, &h);
    EXPECT_STREQ(text_cache[2].text, "new two");
    EXPECT_EQ(used_slots(), 96);
}

TEST_F(TextCache, SizeAndColourArePartOfTheKey)
{
    struct Request {
        int size;
        int colour;
    };
    const Request requests[] = {{20, 0xFFFFFF}, {21, 0xFFFFFF}, {20, 0xFF7060}, {20, 0x1FFFFFF}};
    std::set<SDL_Texture *> textures;
    for (int round = 0; round < 2; ++round) {
        for (const Request &request : requests) {
            int w = 0, h = 0;
            textures.insert(get_text_texture("Play", request.size, request.colour, &w, &h));
        }
    }
    // Four keys (the colour is compared as passed), each rendered once.
    EXPECT_EQ(textures.size(), 4u);
    EXPECT_EQ(used_slots(), 4);
}

// A slot keeps the first 255 bytes of its text. A text that did not fit is
// drawn whole, and its slot matches no request: not the same text again, and
// not the 255 bytes it kept (the layout measures "word1 word2", then draws
// "word1").
TEST_F(TextCache, TextBeyondTheSlotSizeRendersWholeAndNeverHits)
{
    struct Case {
        const char *name;
        size_t first, then;  // lengths of two requests of 'W's, in this order
        bool hit;            // the second gets the first's texture
    };
    const Case cases[] = {
        {"300 bytes twice", 300, 300, false},
        {"255 bytes after a longer text beginning with them", 256, 255, false},
        {"255 bytes twice", 255, 255, true},
    };
    int glyph_width = 0, h = 0;
    get_text_texture("W", 20, 0xFFFFFF, &glyph_width, &h);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        reset_text_cache();
        int first_width = 0, width = 0;
        SDL_Texture *first = get_text_texture(std::string(c.first, 'W').c_str(), 20, 0xFFFFFF, &first_width, &h);
        SDL_Texture *then = get_text_texture(std::string(c.then, 'W').c_str(), 20, 0xFFFFFF, &width, &h);

        EXPECT_EQ(first_width, static_cast<int>(c.first) * glyph_width);
        EXPECT_EQ(width, static_cast<int>(c.then) * glyph_width);
        EXPECT_EQ(then == first, c.hit);
        EXPECT_EQ(used_slots(), c.hit ? 1 : 2);
        EXPECT_EQ(SDL_strlen(text_cache[95].text), std::min<size_t>(c.first, 255));
    }
}

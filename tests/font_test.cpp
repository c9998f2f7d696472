#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H
#include FT_SFNT_NAMES_H

#include <string>

#include "embedded_font.h"
#include "startup.h"
#include "text_cache.h"
#include "window_fixture.h"

namespace {

// The embedded font opened on its own, away from the window's face.
struct OwnFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    OwnFace()
    {
        if (FT_Init_FreeType(&library) == 0)
            FT_New_Memory_Face(library, embedded_font, static_cast<FT_Long>(embedded_font_size), 0, &face);
    }
    ~OwnFace()
    {
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

// Name records of platform 3 are UTF-16BE; the ones looked at are ASCII.
std::string windows_name(FT_Face face, FT_UShort name_id)
{
    for (FT_UInt i = 0; i < FT_Get_Sfnt_Name_Count(face); ++i) {
        FT_SfntName name;
        if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.platform_id != 3 || name.name_id != name_id)
            continue;
        std::string text;
        for (FT_UInt b = 1; b < name.string_len; b += 2)
            text += static_cast<char>(name.string[b]);
        return text;
    }
    return "";
}

}  // namespace

TEST(EmbeddedFont, OpenTypeCffWithTheLatin1PrintableRange)
{
    ASSERT_GE(embedded_font_size, 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(embedded_font), 4), "OTTO");

    OwnFace own;
    ASSERT_NE(own.face, nullptr);
    FT_Face face = own.face;
    EXPECT_STREQ(FT_Get_Font_Format(face), "CFF");
    EXPECT_EQ(face->units_per_EM, 1000);

    struct Range {
        FT_ULong first, last;
        bool has_glyphs;
    };
    const Range ranges[] = {
        {0x00, 0x1F, false},
        {0x20, 0x7E, true},
        {0x7F, 0x9F, false},
        {0xA0, 0xFF, true},
    };
    for (const Range &range : ranges) {
        for (FT_ULong code = range.first; code <= range.last; ++code)
            EXPECT_EQ(FT_Get_Char_Index(face, code) != 0, range.has_glyphs) << "U+" << std::hex << code;
    }
    // The window draws each byte as one character; a byte with a glyph must
    // also render, or text would show holes.
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 24), 0);
    EXPECT_EQ(FT_Load_Char(face, 'A', FT_LOAD_RENDER), 0);
    EXPECT_GT(face->glyph->bitmap.width, 0u);
}

// The font's licence asks that its copyright and licence travel with it.
TEST(EmbeddedFont, CarriesItsCopyrightAndLicence)
{
    OwnFace own;
    ASSERT_NE(own.face, nullptr);
    EXPECT_NE(windows_name(own.face, 0).find("Copyright"), std::string::npos);
    EXPECT_NE(windows_name(own.face, 13).find("SIL Open Font License, Version 1.1"), std::string::npos);
    EXPECT_NE(windows_name(own.face, 14).find("OFL"), std::string::npos);
}

// A text texture is ascent + descent high and cuts whatever a glyph draws
// beyond them, so every glyph's hinted bitmap must fit there at every size
// the window may ask for (its texts of 16 to 40 units, from a window of
// half to four times its first height).
TEST(EmbeddedFont, AscentAndDescentHoldEveryGlyph)
{
    OwnFace own;
    ASSERT_NE(own.face, nullptr);
    FT_Face face = own.face;
    for (FT_UInt size = 6; size <= 160; ++size) {
        ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, size), 0);
        const long ascent = face->size->metrics.ascender >> 6;
        const long descent = (-face->size->metrics.descender) >> 6;
        for (FT_ULong code = 0x20; code <= 0xFF; ++code) {
            if (code == 0x7F)
                code = 0xA0;
            ASSERT_EQ(FT_Load_Char(face, code, FT_LOAD_RENDER), 0);
            const FT_GlyphSlot glyph = face->glyph;
            if (glyph->bitmap.rows == 0)
                continue;
            EXPECT_LE(glyph->bitmap_top, ascent) << "top cut: U+" << std::hex << code << std::dec << " at " << size;
            EXPECT_GE(glyph->bitmap_top - static_cast<long>(glyph->bitmap.rows), -descent)
                << "bottom cut: U+" << std::hex << code << std::dec << " at " << size;
        }
    }
}

namespace {

struct InkRows {
    int first = -1;  ///< topmost row with ink, from the texture's top; -1: none
    int last = -1;   ///< lowest row with ink
};

// Draws the text's texture in white on black and finds its inked rows.
InkRows ink_rows(const char *text, int pixel_size)
{
    int width = 0, height = 0;
    SDL_Texture *texture = get_text_texture(text, pixel_size, 0xFFFFFF, &width, &height);
    EXPECT_NE(texture, nullptr);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    const SDL_FRect target = {10, 10, static_cast<float>(width), static_cast<float>(height)};
    SDL_RenderTexture(renderer, texture, nullptr, &target);
    SDL_Surface *shot = SDL_RenderReadPixels(renderer, nullptr);
    EXPECT_NE(shot, nullptr);
    InkRows rows;
    for (int y = 0; shot && y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (pixel_at(shot, 10 + x, 10 + y).r > 0) {
                if (rows.first < 0)
                    rows.first = y;
                rows.last = y;
                break;
            }
        }
    }
    SDL_DestroySurface(shot);
    return rows;
}

}  // namespace

// Through the window's own text path: accents above capitals and cedillas
// below the baseline are drawn, not cut by the texture's edges.
TEST(EmbeddedFont, AccentsAndCedillasSurviveTheTextTexture)
{
    open_test_window();
    reset_text_cache();
    for (int size : {14, 20, 40}) {
        SCOPED_TRACE(size);
        const InkRows plain = ink_rows("E", size);
        const InkRows accented = ink_rows("\xC9", size);  // É in Latin-1
        ASSERT_GE(plain.first, 0);
        ASSERT_GE(accented.first, 0);
        EXPECT_LT(accented.first, plain.first - size / 8) << "no accent above the E";

        const InkRows cedilla = ink_rows("\xE7", size);  // ç
        // get_text_texture left the face at this size.
        const int baseline = static_cast<int>(font_face->size->metrics.ascender >> 6);
        EXPECT_GE(cedilla.last, baseline + size / 8) << "no cedilla below the baseline";
    }
}

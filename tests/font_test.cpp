#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H

#include <string>

#include "embedded_font.h"

TEST(EmbeddedFont, OpenTypeCffWithTheLatin1PrintableRange)
{
    ASSERT_GE(embedded_font_size, 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(embedded_font), 4), "OTTO");

    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Memory_Face(library, embedded_font, static_cast<FT_Long>(embedded_font_size), 0, &face), 0);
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

    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

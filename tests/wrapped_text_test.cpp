/*
 * Tests lay_out_wrapped_text by collecting each line it reports through record_line as a text and
 * a top, then comparing those lines and the returned height with expected values. Before each test
 * the fixture opens a window, empties the text cache and sets ui_scale to 1. This makes widths
 * measured through get_text_texture the same ones the layout compares against.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text_cache.h"
#include "window_fixture.h"
#include "wrapped_text.h"

namespace {

struct Line {
    std::string text;
    float top;
    bool operator==(const Line &) const = default;
};

void PrintTo(const Line &line, std::ostream *out) { *out << "\"" << line.text << "\"@" << line.top; }

// Callback handed to the layout with the fixture's lines as context. Each text is copied into a
// std::string, so no pointer from the layout is kept.
void record_line(void *context, const char *line, float top)
{
    static_cast<std::vector<Line> *>(context)->push_back({line, top});
}

struct WrappedText : testing::Test {
    std::vector<Line> lines;

    void SetUp() override
    {
        open_test_window();
        reset_text_cache();
        ui_scale = 1.0f;
    }

    // Clears lines first so each call's results stand alone, and returns the height the layout
    // reports.
    float lay_out(const std::string &text, float max_width, int size = 20, float top = 100)
    {
        lines.clear();
        return lay_out_wrapped_text(top, max_width, text.c_str(), size, 0xFFFFFF, record_line, &lines);
    }

    static float width_of(const char *text, int size = 20)
    {
        int w = 0, h = 0;
        get_text_texture(text, size, 0xFFFFFF, &w, &h);
        return static_cast<float>(w);
    }
};

constexpr float step = 27;  // 1.35 x 20

}  // namespace

TEST_F(WrappedText, BreaksAtBlanksAndNewlines)
{
    struct Case {
        const char *text;
        std::vector<Line> expected;
        float height;
    };
    // Height counts one step per source line, empty ones included. "one\n\ntwo" reports two lines
    // but takes 3 steps, and "\n" reports none yet takes one.
    const Case cases[] = {
        {"one\n\ntwo", {{"one", 100}, {"two", 100 + 2 * step}}, 3 * step},
        {"one\n", {{"one", 100}}, step},
        {"\n", {}, step},
        {"one   two", {{"one   two", 100}}, step},                        // a run of blanks stays inside a line
        {"  one\n  two", {{"one", 100}, {"two", 100 + step}}, 2 * step},  // leading blanks vanish
        {"one ", {{"one", 100}}, step},                                   // one closing blank is dropped
        {"tab\there\r", {{"tab\there\r", 100}}, step},                    // only blank and newline separate
    };
    for (const Case &c : cases) {
        EXPECT_EQ(lay_out(c.text, 904), c.height) << c.text;
        EXPECT_EQ(lines, c.expected) << c.text;
    }
}

TEST_F(WrappedText, EmptyTextTakesNoSpaceAndAsksForNoTexture)
{
    EXPECT_EQ(lay_out("", 904), 0);
    EXPECT_TRUE(lines.empty());
    for (const TextCacheEntry &entry : text_cache)
        EXPECT_EQ(entry.texture, nullptr);
}

TEST_F(WrappedText, ALineExactlyAsWideAsAllowedStays)
{
    // At the pair's exact measured width the two words share a line. Half a unit less forces a
    // break at the blank.
    const float both = width_of("alpha beta");
    lay_out("alpha beta", both);
    EXPECT_EQ(lines, (std::vector<Line>{{"alpha beta", 100}}));

    lay_out("alpha beta", both - 0.5f);
    EXPECT_EQ(lines, (std::vector<Line>{{"alpha", 100}, {"beta", 100 + step}}));  // the break blank is not carried
}

TEST_F(WrappedText, NegativeWidthPutsEveryWordOnItsOwnLine)
{
    // No word fits a negative limit, yet each still gets its own line rather than being dropped:
    // three words take 81 units.
    EXPECT_EQ(lay_out("a b c", -1), 3 * step);
    EXPECT_EQ(lines, (std::vector<Line>{{"a", 100}, {"b", 100 + step}, {"c", 100 + 2 * step}}));
}

TEST_F(WrappedText, LongRunIsTakenInPiecesOf255AndLosesNothing)
{
    // 600 letters without a blank come in pieces of at most 255. At width 904 the a's, the b's and
    // the remaining 90 c's each take their own line.
    const std::string path = std::string(255, 'a') + std::string(255, 'b') + std::string(90, 'c');
    lay_out(path, 904);
    EXPECT_EQ(lines, (std::vector<Line>{{std::string(255, 'a'), 100},
                                        {std::string(255, 'b'), 100 + step},
                                        {std::string(90, 'c'), 100 + 2 * step}}));

    // Narrow pieces that fit one line are joined by a blank.
    lay_out(std::string(300, 'i'), 100000);
    // 300 narrow letters split into 255 and 45. With room to spare, both pieces share one line
    // with a blank added between them.
    EXPECT_EQ(lines, (std::vector<Line>{{std::string(255, 'i') + " " + std::string(45, 'i'), 100}}));
}

TEST_F(WrappedText, LineStepsFromTheTop)
{
    EXPECT_EQ(lay_out("first\nsecond\nthird", 904, 20, 112), 81);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].top, 112);
    EXPECT_EQ(lines[1].top, 139);
    EXPECT_EQ(lines[2].top, 166);
}

TEST_F(WrappedText, MeasuresAtTheScaledPixelSize)
{
    ui_scale = 2.0f;
    // At scale 2, size 20 is drawn at 40 pixels. Half that pixel width is the one-line limit in
    // logical units.
    const float one_line = width_of("alpha beta", 40) / 2;  // logical units
    lay_out("alpha beta", one_line);
    EXPECT_EQ(lines.size(), 1u);
    lay_out("alpha beta", one_line - 0.5f);
    EXPECT_EQ(lines.size(), 2u);
}

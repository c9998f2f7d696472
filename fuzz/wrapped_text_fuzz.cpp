// Paragraph layout on arbitrary texts, widths, sizes and scales, measured
// with the real font on an offscreen window. Input: font size byte, two
// bytes of width (a signed 16-bit count of sixteenths), scale byte, text.
// Rules: no line is empty, starts with a blank, holds a newline or more
// than 511 bytes; a line wider than the width is a single word; a line
// ends only where the next word would not fit; no non-blank byte is lost
// or reordered; every newline starts a new line; lines stand at successive
// steps of the line height and the height returned counts every step.
#include <SDL3/SDL.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "startup.h"
#include "text_cache.h"
#include "window_state.h"
#include "wrapped_text.h"

namespace {

struct Line {
    std::string text;
    float top;
};

void record_line(void *context, const char *line, float top)
{
    static_cast<std::vector<Line> *>(context)->push_back({line, top});
}

int pixel_size;

float logical_width(const std::string &text)
{
    int width = 0, height = 0;
    get_text_texture(text.c_str(), pixel_size, 0xFFFFFF, &width, &height);
    return static_cast<float>(width) / ui_scale;
}

void open_window_once()
{
    if (renderer)
        return;
    scratch_dir();  // the status lock, as start-up makes it
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "offscreen");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    FUZZ_RULE(open_window() && renderer, "the offscreen window opens");
}

std::string without(const std::string &text, const char *drop)
{
    std::string kept;
    for (char c : text)
        if (!std::strchr(drop, c))
            kept += c;
    return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    open_window_once();
    static const float scales[] = {1.0f, 2.0f, 0.5f, 1.5f, 1.25f, 0.75f, 1.7f, 4.0f / 3.0f};
    const int font_size = 6 + data[0] % 40;
    const float max_width = static_cast<float>(static_cast<int16_t>(data[1] | data[2] << 8)) / 16.0f;
    ui_scale = scales[data[3] % 8];
    pixel_size = font_pixel_size(font_size);
    const std::string input(reinterpret_cast<const char *>(data) + 4, size - 4);
    const std::string text = input.substr(0, input.find('\0'));  // what a C string holds

    const float top = 100;
    std::vector<Line> lines;
    const float height = lay_out_wrapped_text(top, max_width, text.c_str(), font_size, 0xFFFFFF, record_line, &lines);

    if (text.empty()) {
        FUZZ_RULE(height == 0 && lines.empty(), "an empty text takes no space");
        return 0;
    }

    // Steps: the tops the layout can reach, added up the way it adds them.
    const float line_height = 1.35f * static_cast<float>(font_size);
    std::vector<float> steps = {top};
    auto find_step = [&](auto is_it) {
        for (size_t k = 0; k <= lines.size() + text.size(); ++k) {
            if (k == steps.size())
                steps.push_back(steps.back() + line_height);
            if (is_it(steps[k]))
                return static_cast<int>(k);
        }
        return -1;
    };
    auto step_of = [&](float y) { return find_step([&](float step) { return step == y; }); };

    bool cut = false;  // a line reached the 511 bytes it can hold
    for (const Line &line : lines) {
        FUZZ_RULE(!line.text.empty() && line.text[0] != ' ',
                  "a drawn line is not empty and does not start with a blank");
        FUZZ_RULE(line.text.find('\n') == std::string::npos, "a drawn line holds no newline");
        FUZZ_RULE(line.text.size() <= 511, "a line holds at most 511 bytes");
        for (size_t start = 0, end; start < line.text.size(); start = end + 1) {
            end = std::min(line.text.find(' ', start), line.text.size());
            FUZZ_RULE(end - start <= 255, "a word holds at most 255 bytes");
        }
        FUZZ_RULE(logical_width(line.text) <= max_width || line.text.find(' ') == std::string::npos,
                  "a line wider than the width is a single word");
        cut = cut || line.text.size() == 511;
    }

    // Non-blank bytes in order; a cut line may lose its tail.
    const std::string wanted = without(text, " \n");
    std::string drawn;
    for (const Line &line : lines)
        drawn += without(line.text, " ");
    if (!cut) {
        FUZZ_RULE(drawn == wanted, "no non-blank byte is lost or reordered");
    } else {
        size_t at = 0;
        for (char c : drawn) {
            at = wanted.find(c, at);
            FUZZ_RULE(at != std::string::npos, "no non-blank byte is reordered");
            ++at;
        }
        return 0;  // where the lost bytes stood is unknown, so segments cannot be told apart
    }

    // Each line's paragraph (run of text between newlines), from where its
    // non-blank bytes stand in the text.
    std::vector<int> paragraph_of_byte;
    int paragraph = 0;
    for (char c : text) {
        if (c == '\n')
            ++paragraph;
        else if (c != ' ')
            paragraph_of_byte.push_back(paragraph);
    }
    const int newlines = paragraph;
    size_t next_byte = 0;
    int previous_step = -1, previous_paragraph = 0;
    const Line *previous = nullptr;
    for (const Line &line : lines) {
        const size_t count = without(line.text, " ").size();
        const int first = paragraph_of_byte[next_byte], last = paragraph_of_byte[next_byte + count - 1];
        next_byte += count;
        FUZZ_RULE(first == last, "no line runs across a newline");
        const int step = step_of(line.top);
        FUZZ_RULE(step >= 0, "a line stands a whole number of line steps below the top");
        if (!previous) {
            FUZZ_RULE(step == first, "each newline before the first line takes one step");
        } else if (first == previous_paragraph) {
            FUZZ_RULE(step == previous_step + 1, "lines of one paragraph take successive steps");
            const std::string next_word = line.text.substr(0, line.text.find(' '));
            FUZZ_RULE(logical_width(previous->text + " " + next_word) > max_width,
                      "a line ends only where the next word would not fit");
        } else {
            const int gap = step - previous_step, newlines_between = first - previous_paragraph;
            FUZZ_RULE(gap == newlines_between || gap == newlines_between + 1,
                      "every newline starts a new line, one step each");
        }
        previous = &line;
        previous_step = step;
        previous_paragraph = first;
    }

    const int total = find_step([&](float step) { return step - top == height; });
    FUZZ_RULE(total >= 0 && steps[total] - top == height, "the height is a whole number of line steps");
    if (!previous) {
        FUZZ_RULE(total == newlines, "a text without lines takes one step per newline");
    } else if (previous_paragraph == newlines) {
        FUZZ_RULE(total == previous_step + 1, "the height ends below the last line");
    } else {
        const int rest = total - previous_step, newlines_after = newlines - previous_paragraph;
        FUZZ_RULE(rest == newlines_after || rest == newlines_after + 1,
                  "each newline after the last line takes one step");
    }
    return 0;
}

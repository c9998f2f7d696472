#pragma once
// Paragraph layout: breaks a text into lines at blanks so no line is wider
// than a given width, starts a new line at every newline, and draws the
// lines at the left margin. Sizes and positions in logical units.
// Main thread only, while a frame is drawn.

/// Receives each finished line and its top (logical units), in order.
using WrappedLineSink = void (*)(void *context, const char *line, float top);

/// Draws text wrapped to max_width from top downward at font size size in
/// colour 0xRRGGBB; returns the height used (1.35 x size per line step, 0
/// for an empty text). Widths are measured through get_text_texture.
float draw_wrapped_text(float top, float max_width, const char *text, int size, int colour);

/// The layout of draw_wrapped_text with the drawing of each line handed to sink.
float lay_out_wrapped_text(float top, float max_width, const char *text, int size, int colour, WrappedLineSink sink,
                           void *context);

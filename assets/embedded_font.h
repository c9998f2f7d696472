#pragma once
// The launcher's font: an OpenType (CFF) subset covering U+0020-U+007E and
// U+00A0-U+00FF, generated at build time and compiled in.

extern const unsigned char embedded_font[];
extern const unsigned long embedded_font_size;

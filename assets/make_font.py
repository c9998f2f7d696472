#!/usr/bin/python3
"""Subsets the system's Cantarell Regular to the launcher's character range
and writes it as a C++ source defining embedded_font.

Usage: make_font.py SOURCE.otf OUTPUT.otf OUTPUT.cpp"""
import math
import sys

from fontTools import subset
from fontTools.pens.boundsPen import BoundsPen

source, otf, cpp = sys.argv[1:4]

options = subset.Options()
# The copyright (0) and the licence (13, 14) must travel with the font.
options.name_IDs = [0, 1, 2, 3, 4, 5, 6, 13, 14]
unicodes = list(range(0x20, 0x7F)) + list(range(0xA0, 0x100))
font = subset.load_font(source, options)
subsetter = subset.Subsetter(options)
subsetter.populate(unicodes=unicodes)
subsetter.subset(font)

# Text textures are as high as the face's ascent plus descent and clip every
# glyph to that, so both must reach the subset's ink: Cantarell's descender
# (217) is shallower than its cedilla (256). The hinter snaps edges to whole
# pixels and so draws up to about a pixel beyond the outline at some sizes
# (accents at 6 to 9 px, cedillas at 74 px and up); 2% of the em more on
# each side covers that from 4 px to 600 px. FreeType takes the metrics from
# hhea, or from OS/2 when hhea is empty or USE_TYPO_METRICS is set: all three
# pairs get the same values, and the typographic line gap follows hhea's.
hinting_margin = 20
glyphs = font.getGlyphSet()
top, bottom = 0, 0
for name in font.getGlyphOrder():
    pen = BoundsPen(glyphs)
    glyphs[name].draw(pen)
    if pen.bounds:
        bottom = min(bottom, pen.bounds[1])
        top = max(top, pen.bounds[3])
hhea, os2 = font["hhea"], font["OS/2"]
ascent = max(hhea.ascent, os2.sTypoAscender, os2.usWinAscent, math.ceil(top)) + hinting_margin
descent = max(-hhea.descent, -os2.sTypoDescender, os2.usWinDescent, math.ceil(-bottom)) + hinting_margin
hhea.ascent, hhea.descent = ascent, -descent
os2.sTypoAscender, os2.sTypoDescender, os2.sTypoLineGap = ascent, -descent, hhea.lineGap
os2.usWinAscent, os2.usWinDescent = ascent, descent

subset.save_font(font, otf, options)

data = open(otf, "rb").read()
lines = [", ".join(str(b) for b in data[i:i + 24]) for i in range(0, len(data), 24)]
with open(cpp, "w") as out:
    out.write('#include "embedded_font.h"\n\n')
    out.write("const unsigned char embedded_font[] = {\n%s\n};\n" % ",\n".join(lines))
    out.write("const unsigned long embedded_font_size = sizeof embedded_font;\n")

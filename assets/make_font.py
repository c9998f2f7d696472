#!/usr/bin/python3
"""Subsets the system's Nimbus Sans to the launcher's character range and
writes it as a C++ source defining embedded_font."""
import subprocess
import sys

source, otf, cpp = sys.argv[1:4]
subprocess.run([sys.executable, "-m", "fontTools.subset", source,
                "--unicodes=U+0020-007E,U+00A0-00FF", "--output-file=" + otf], check=True)
data = open(otf, "rb").read()
lines = [", ".join(str(b) for b in data[i:i + 24]) for i in range(0, len(data), 24)]
with open(cpp, "w") as out:
    out.write('#include "embedded_font.h"\n\n')
    out.write("const unsigned char embedded_font[] = {\n%s\n};\n" % ",\n".join(lines))
    out.write("const unsigned long embedded_font_size = sizeof embedded_font;\n")

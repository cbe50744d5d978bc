#!/usr/bin/env python3
"""Renders the icon's design, vorbik.svg (a yellow disc with a navy face), into the files made
from it: the PNGs of the icon theme at 16 to 256 pixels, rendered by librsvg's rsvg-convert, and
the 32 x 32 main icon compiled into the program (vorbik.xpm), which is that rendering reduced to
the design's two colours of the 16-colour palette and full transparency. The two smallest sizes
have designs of their own, as desktop icon sets draw them: vorbik-16.svg and vorbik-22.svg, the
same face in fewer, bolder shapes on whole pixels, where the full design's thin lines would blur
into a yellow blob.

Run after changing an SVG (needs the packages librsvg2-bin and python3-pil); the files go next
to it. With --check, writes nothing and fails if a file differs from what its SVG gives."""

import io
import os
import subprocess
import sys

from PIL import Image

PNG_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
XPM_SIZE = 32
# The sizes drawn for their size; every other PNG is rendered from vorbik.svg.
SMALL_DESIGNS = {16: "vorbik-16.svg", 22: "vorbik-22.svg"}
# The XPM's palette: its character for each colour, None for a transparent pixel.
XPM_COLOURS = {".": (0xFF, 0xFF, 0x00), "#": (0x00, 0x00, 0x80)}


def render(svg, size):
    """The SVG rendered by librsvg at size x size pixels, as PNG bytes."""
    return subprocess.run(["rsvg-convert", "--width", str(size), "--height", str(size), svg],
                          check=True, capture_output=True).stdout


def pixels(png):
    """A PNG's size and its pixels as RGBA tuples, whatever its compression."""
    image = Image.open(io.BytesIO(png)).convert("RGBA")
    return image.size, list(image.getdata())


def xpm_text(png):
    """The XPM of a rendering: a pixel less than half covered is transparent, any other takes
    the nearest colour of the palette."""
    (width, height), rgba = pixels(png)

    def character(pixel):
        if pixel[3] < 128:
            return " "
        return min(XPM_COLOURS, key=lambda c: sum((a - b) ** 2
                                                  for a, b in zip(XPM_COLOURS[c], pixel)))

    rows = ['"' + "".join(character(rgba[y * width + x]) for x in range(width)) + '"'
            for y in range(height)]
    colours = "".join(f'"{c}\tc #{r:02X}{g:02X}{b:02X}",\n'
                      for c, (r, g, b) in XPM_COLOURS.items())
    return ("/* XPM */\nstatic const char *vorbik[] = {\n"
            f'"{width} {height} {len(XPM_COLOURS) + 1} 1",\n" \tc None",\n' + colours +
            ",\n".join(rows) + "\n};\n")


def main():
    check = sys.argv[1:] == ["--check"]
    folder = os.path.dirname(os.path.abspath(__file__))
    def design(size):
        return os.path.join(folder, SMALL_DESIGNS.get(size, "vorbik.svg"))

    files = {f"vorbik-{size}.png": render(design(size), size) for size in PNG_SIZES}
    files["vorbik.xpm"] = xpm_text(files[f"vorbik-{XPM_SIZE}.png"]).encode()
    differing = []
    for name, data in files.items():
        path = os.path.join(folder, name)
        if not check:
            with open(path, "wb") as out:
                out.write(data)
            continue
        try:
            with open(path, "rb") as existing:
                stored = existing.read()
            same = (pixels(stored) == pixels(data) if name.endswith(".png")
                    else stored == data)
        except OSError:
            same = False
        if not same:
            differing.append(name)
    if differing:
        print("not as their designs give: " + ", ".join(differing), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

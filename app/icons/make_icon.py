#!/usr/bin/env python3
"""Writes the main icon: a yellow disc with a navy face, 32 x 32 in a 16-colour palette (XPM),
the same design as SVG, and PNGs of it for the icon theme: the 32 x 32 one pixel for pixel the
XPM, the other sizes rendered from the same strokes with antialiasing.

Run after changing the design; the files go next to this script. With --check, writes nothing
and fails if a file differs from what the design gives."""

import os
import struct
import sys
import zlib

SIZE = 32
YELLOW, NAVY = "#FFFF00", "#000080"
PNG_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)

# The face as strokes on the 32 x 32 grid: (x1, y1, x2, y2) lines and (cx, cy, r) rings.
LINES = [
    (7, 8, 12, 7), (19, 7, 24, 8),            # brows
    (13, 14, 15.5, 17), (18, 14, 15.5, 17),   # the arms of the Y-shaped nose
    (15.5, 17, 15.5, 19),                     # its stem
    (15.5, 22, 11.5, 28), (15.5, 22, 19.5, 28),  # the open A-shaped mouth
    (13.5, 26, 17.5, 26),                         # its crossbar
]
RINGS = [(10, 11.5, 1.6), (21, 11.5, 1.6)]    # eyes
DISC = (15.5, 15.5, 15.6)
HALF_STROKE = 0.6  # half the stroke width, in grid pixels


def line_distance(px, py, x1, y1, x2, y2):
    dx, dy = x2 - x1, y2 - y1
    t = max(0.0, min(1.0, ((px - x1) * dx + (py - y1) * dy) / (dx * dx + dy * dy)))
    qx, qy = x1 + t * dx, y1 + t * dy
    return ((px - qx) ** 2 + (py - qy) ** 2) ** 0.5


def ring_distance(px, py, cx, cy, r):
    return abs(((px - cx) ** 2 + (py - cy) ** 2) ** 0.5 - r)


def disc_depth(x, y):
    """How far a grid point lies inside the disc (negative outside)."""
    cx, cy, r = DISC
    return r - ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5


def stroke_distances(x, y):
    """A grid point's distance to the centre line of each stroke."""
    return ([line_distance(x, y, *l) for l in LINES] +
            [ring_distance(x, y, *r) for r in RINGS])


def stroke_distance(x, y, half=HALF_STROKE):
    """How far a grid point lies outside the nearest stroke (negative inside)."""
    return min(stroke_distances(x, y)) - half


def pixel(x, y):
    if disc_depth(x, y) < 0:
        return " "
    if stroke_distance(x, y) <= 0:
        return "#"
    return "."


def rgb(colour):
    return tuple(int(colour[i:i + 2], 16) for i in (1, 3, 5))


def xpm_text():
    rows = ['"' + "".join(pixel(x, y) for x in range(SIZE)) + '"' for y in range(SIZE)]
    return ("/* XPM */\nstatic const char *vorbik[] = {\n"
            f'"{SIZE} {SIZE} 3 1",\n" \tc None",\n".\tc {YELLOW}",\n"#\tc {NAVY}",\n' +
            ",\n".join(rows) + "\n};\n")


def svg_text():
    cx, cy, r = DISC
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 {SIZE} {SIZE}" '
           f'width="{SIZE}" height="{SIZE}">\n',
           f'  <circle cx="{cx + 0.5}" cy="{cy + 0.5}" r="{r}" fill="{YELLOW}"/>\n',
           f'  <g fill="none" stroke="{NAVY}" stroke-width="{2 * HALF_STROKE}" '
           'stroke-linecap="round">\n']
    for x1, y1, x2, y2 in LINES:
        out.append(f'    <line x1="{x1 + 0.5}" y1="{y1 + 0.5}" x2="{x2 + 0.5}" y2="{y2 + 0.5}"/>\n')
    for x, y, rr in RINGS:
        out.append(f'    <circle cx="{x + 0.5}" cy="{y + 0.5}" r="{rr}"/>\n')
    out.append("  </g>\n</svg>\n")
    return "".join(out)


def rendered_rgba(size):
    """The icon at a size as rows of RGBA bytes. At 32 the XPM's pixels; at other sizes each
    pixel's share of disc and strokes, sampled on a grid where an edge passes through it. The
    strokes are never thinner than one pixel of the icon, so that the face stays legible at 16."""
    if size == SIZE:
        colours = {" ": (0, 0, 0, 0), ".": rgb(YELLOW) + (255,), "#": rgb(NAVY) + (255,)}
        return [bytes(c for x in range(SIZE) for c in colours[pixel(x, y)])
                for y in range(SIZE)]
    scale = SIZE / size           # grid pixels per icon pixel
    half = max(HALF_STROKE, scale / 2)
    reach = scale * 0.71          # from a pixel's centre to its corners
    samples = 8 if size < 64 else 4
    strokes = [(line_distance, l) for l in LINES] + [(ring_distance, r) for r in RINGS]
    yellow, navy = rgb(YELLOW), rgb(NAVY)
    rows = []
    for j in range(size):
        row = bytearray()
        for i in range(size):
            # The SVG's coordinates are the grid's plus half a pixel.
            cx, cy = (i + 0.5) * scale - 0.5, (j + 0.5) * scale - 0.5
            depth = disc_depth(cx, cy)
            # The strokes whose edge may pass through this pixel, and whether it lies in another.
            near = [(f, args) for f, args in strokes if abs(f(cx, cy, *args) - half) <= reach]
            covered = any(f(cx, cy, *args) < half for f, args in strokes if (f, args) not in near)
            if abs(depth) > reach and (covered or not near):
                disc, ink = (1.0 if depth > 0 else 0.0), (1.0 if covered else 0.0)
            else:
                inside = inked = 0
                for b in range(samples):
                    for a in range(samples):
                        x = (i + (a + 0.5) / samples) * scale - 0.5
                        y = (j + (b + 0.5) / samples) * scale - 0.5
                        if disc_depth(x, y) >= 0:
                            inside += 1
                            inked += covered or any(f(x, y, *args) <= half for f, args in near)
                disc, ink = inside / samples ** 2, (inked / inside if inside else 0.0)
            if disc == 0:
                row += bytes(4)
                continue
            colour = [round(y + (n - y) * ink) for y, n in zip(yellow, navy)]
            row += bytes(colour + [round(255 * disc)])
        rows.append(bytes(row))
    return rows


def png_chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data +
            struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


def png_bytes(size):
    raw = b"".join(b"\0" + row for row in rendered_rgba(size))
    return (b"\x89PNG\r\n\x1a\n" +
            png_chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b""))


def png_content(data):
    """A PNG's header and decompressed image data, so that files compare independently of the
    compressor's version."""
    chunks, offset, idat = {}, 8, b""
    while offset < len(data):
        (length,) = struct.unpack(">I", data[offset:offset + 4])
        kind = data[offset + 4:offset + 8]
        body = data[offset + 8:offset + 8 + length]
        if kind == b"IDAT":
            idat += body
        else:
            chunks[kind] = body
        offset += 12 + length
    return chunks.get(b"IHDR"), zlib.decompress(idat) if idat else b""


def main():
    check = sys.argv[1:] == ["--check"]
    folder = os.path.dirname(os.path.abspath(__file__))
    files = {"vorbik.xpm": xpm_text().encode(), "vorbik.svg": svg_text().encode()}
    for size in PNG_SIZES:
        files[f"vorbik-{size}.png"] = png_bytes(size)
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
        except OSError:
            differing.append(name)
            continue
        same = (png_content(stored) == png_content(data) if name.endswith(".png")
                else stored == data)
        if not same:
            differing.append(name)
    if differing:
        print("not as the design gives: " + ", ".join(differing), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

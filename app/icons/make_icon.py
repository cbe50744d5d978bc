#!/usr/bin/env python3
"""Writes the main icon: a yellow disc with a navy face, 32 x 32 in a 16-colour palette (XPM),
and the same design as SVG. Run from this folder after changing the design."""

SIZE = 32
YELLOW, NAVY = "#FFFF00", "#000080"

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


def inside_disc(x, y):
    cx, cy, r = DISC
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def on_line(px, py, x1, y1, x2, y2):
    dx, dy = x2 - x1, y2 - y1
    t = max(0.0, min(1.0, ((px - x1) * dx + (py - y1) * dy) / (dx * dx + dy * dy)))
    qx, qy = x1 + t * dx, y1 + t * dy
    return (px - qx) ** 2 + (py - qy) ** 2 <= 0.36


def on_ring(px, py, cx, cy, r):
    d = ((px - cx) ** 2 + (py - cy) ** 2) ** 0.5
    return abs(d - r) <= 0.6


def pixel(x, y):
    if not inside_disc(x, y):
        return " "
    if any(on_line(x, y, *l) for l in LINES) or any(on_ring(x, y, *r) for r in RINGS):
        return "#"
    return "."


rows = ['"' + "".join(pixel(x, y) for x in range(SIZE)) + '"' for y in range(SIZE)]
with open("vorbik.xpm", "w") as out:
    out.write("/* XPM */\nstatic const char *vorbik[] = {\n")
    out.write(f'"{SIZE} {SIZE} 3 1",\n" \tc None",\n".\tc {YELLOW}",\n"#\tc {NAVY}",\n')
    out.write(",\n".join(rows) + "\n};\n")

with open("vorbik.svg", "w") as out:
    out.write(f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 {SIZE} {SIZE}" '
              f'width="{SIZE}" height="{SIZE}">\n')
    cx, cy, r = DISC
    out.write(f'  <circle cx="{cx + 0.5}" cy="{cy + 0.5}" r="{r}" fill="{YELLOW}"/>\n')
    out.write(f'  <g fill="none" stroke="{NAVY}" stroke-width="1.2" stroke-linecap="round">\n')
    for x1, y1, x2, y2 in LINES:
        out.write(f'    <line x1="{x1 + 0.5}" y1="{y1 + 0.5}" x2="{x2 + 0.5}" y2="{y2 + 0.5}"/>\n')
    for x, y, rr in RINGS:
        out.write(f'    <circle cx="{x + 0.5}" cy="{y + 0.5}" r="{rr}"/>\n')
    out.write("  </g>\n</svg>\n")

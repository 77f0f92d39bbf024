#!/usr/bin/python3
"""Draws the program's application icon (the desktop entry's "vtnapp60") in
the hicolor sizes into app/res/icons/app/: a scanned dome on a dark tile, its
left half still a cloud of points, its right half a shaded triangle mesh.

Each size is drawn large and scaled down, except the smallest two, which are
drawn with fewer, bolder features so that they stay readable.

Usage: tools/draw-app-icon.py [output folder]
"""
import math
import os
import sys

from PIL import Image, ImageDraw

SIZES = (16, 32, 48, 64, 128, 256)
BIG = 1024


def lerp(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def dome_point(u, v):
    """A point of the dome seen from the front, u across (-1..1), v up (0..1),
    in tile units (0..1, y down), and the light on it (0..1)."""
    r = math.sqrt(max(0.0, 1.0 - u * u))
    h = r * v
    x = 0.5 + 0.36 * u
    y = 0.74 - 0.46 * h
    # Light from the upper left on a sphere-like cap.
    nx, ny, nz = u, h, max(0.05, math.sqrt(max(0.0, 1 - u * u - h * h)))
    light = max(0.0, (-0.45 * nx + 0.55 * ny + 0.70 * nz))
    return x, y, min(1.0, 0.25 + 0.75 * light)


def draw(size, detail):
    s = BIG
    img = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    # The tile: a rounded square, dark blue to near black.
    pad = int(s * 0.04)
    radius = int(s * 0.18)
    tile = Image.new("RGBA", (s, s), (0, 0, 0, 0))
    td = ImageDraw.Draw(tile)
    for i in range(s):
        c = lerp((30, 58, 96), (12, 20, 36), i / s)
        td.line([(0, i), (s, i)], fill=c + (255,))
    mask = Image.new("L", (s, s), 0)
    ImageDraw.Draw(mask).rounded_rectangle([pad, pad, s - pad, s - pad], radius=radius, fill=255)
    img.paste(tile, (0, 0), mask)

    # The base plate under the dome.
    d.line([(s * 0.10, s * 0.745), (s * 0.90, s * 0.745)], fill=(120, 170, 210, 255), width=max(6, s // 60))

    rows, cols = (3, 4) if detail == "low" else (6, 10)
    # The right half: shaded triangles of the mesh with light edges.
    for j in range(rows):
        for i in range(cols // 2, cols):
            u0, u1 = -1 + 2 * i / cols, -1 + 2 * (i + 1) / cols
            v0, v1 = j / rows, (j + 1) / rows
            p00, p10 = dome_point(u0, v0), dome_point(u1, v0)
            p01, p11 = dome_point(u0, v1), dome_point(u1, v1)
            for tri in ((p00, p10, p11), (p00, p11, p01)):
                light = sum(p[2] for p in tri) / 3
                fill = lerp((150, 60, 10), (255, 170, 60), light) + (255,)
                pts = [(p[0] * s, p[1] * s) for p in tri]
                d.polygon(pts, fill=fill)
                d.line(pts + [pts[0]], fill=(255, 230, 190, 255), width=max(3, s // (90 if detail == "low" else 160)))
    # The left half: the points of the scan.
    dots = (3, 3) if detail == "low" else (6, 7)
    dot = s * (0.05 if detail == "low" else 0.026)
    for j in range(dots[0]):
        for i in range(dots[1]):
            u = -0.95 + 0.9 * (i + 0.5) / dots[1]
            v = 0.9 * (j + 0.5) / dots[0]
            x, y, light = dome_point(u, v)
            c = lerp((40, 140, 150), (140, 240, 230), light) + (255,)
            d.ellipse([x * s - dot, y * s - dot, x * s + dot, y * s + dot], fill=c)
    # The scanner's line over the dome.
    d.line([(s * 0.50, s * 0.16), (s * 0.50, s * 0.80)], fill=(235, 70, 70, 255), width=max(8, s // 48))
    return img.resize((size, size), Image.LANCZOS)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "app", "res", "icons", "app")
    os.makedirs(out, exist_ok=True)
    for size in SIZES:
        img = draw(size, "low" if size <= 32 else "high")
        img.save(os.path.join(out, "vtnapp60-%d.png" % size), optimize=True)


if __name__ == "__main__":
    main()

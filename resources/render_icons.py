#!/usr/bin/env python3
"""Renders the plug-in's icons into icons/ (standard library only).

Each icon is a few shapes given as signed-distance functions, sampled 4x4 per pixel
for anti-aliasing and written as an RGBA PNG. Run it again after changing a shape.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ORANGE = (255, 116, 0)
GREY = (102, 102, 102)
LIGHT = (195, 195, 195)
BLUE = (77, 163, 255)
RED = (255, 111, 97)


def write_png(path, size, pixels):
    raw = b"".join(b"\x00" + bytes(pixels[y * size * 4:(y + 1) * size * 4]) for y in range(size))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                  chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def seg(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def line(ax, ay, bx, by, width):
    return lambda x, y: seg(x, y, ax, ay, bx, by) - width / 2


def ring(cx, cy, r, width, gap=None):
    def d(x, y):
        if gap is not None:
            a = math.atan2(y - cy, x - cx)
            if gap[0] <= a <= gap[1]:
                return 1.0
        return abs(math.hypot(x - cx, y - cy) - r) - width / 2
    return d


def disc(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def box(x0, y0, x1, y1):
    return lambda x, y: max(x0 - x, x - x1, y0 - y, y - y1)


def poly(points):
    def inside(x, y):
        c = False
        for i in range(len(points)):
            (ax, ay), (bx, by) = points[i], points[i - 1]
            if (ay > y) != (by > y) and x < (bx - ax) * (y - ay) / (by - ay) + ax:
                c = not c
        return c
    return lambda x, y: -1.0 if inside(x, y) else 1.0


def render(name, size, layers):
    """layers: (colour, alpha 0..1, shape in unit coordinates 0..1)."""
    pixels = [0] * (size * size * 4)
    n = 4
    for py in range(size):
        for px in range(size):
            r = g = b = a = 0.0
            for colour, alpha, shape in layers:
                cover = 0
                for sy in range(n):
                    for sx in range(n):
                        x = (px + (sx + 0.5) / n) / size
                        y = (py + (sy + 0.5) / n) / size
                        if shape(x, y) <= 0:
                            cover += 1
                la = alpha * cover / (n * n)
                if la <= 0:
                    continue
                out = la + a * (1 - la)
                r = (colour[0] * la + r * a * (1 - la)) / out
                g = (colour[1] * la + g * a * (1 - la)) / out
                b = (colour[2] * la + b * a * (1 - la)) / out
                a = out
            i = (py * size + px) * 4
            pixels[i:i + 4] = [int(round(r)), int(round(g)), int(round(b)), int(round(a * 255))]
    write_png(os.path.join(HERE, "icons", name), size, pixels)


def eye(colour, slashed):
    layers = [
        (colour, 1.0, lambda x, y: abs(max(abs(x - 0.5) * 0.55 + abs(y - 0.5) * 1.2 - 0.27, -1)) - 0.035),
        (colour, 1.0, disc(0.5, 0.5, 0.11)),
    ]
    if slashed:
        layers.append((colour, 1.0, line(0.2, 0.8, 0.8, 0.2, 0.07)))
    return layers


def pencil(colour):
    return [
        (colour, 1.0, poly([(0.2, 0.8), (0.25, 0.62), (0.66, 0.21), (0.79, 0.34), (0.38, 0.75)])),
        (colour, 1.0, line(0.15, 0.88, 0.85, 0.88, 0.06)),
    ]


def main():
    os.makedirs(os.path.join(HERE, "icons"), exist_ok=True)
    render("add_action.png", 14, [(ORANGE, 1.0, line(0.5, 0.15, 0.5, 0.85, 0.16)),
                                  (ORANGE, 1.0, line(0.15, 0.5, 0.85, 0.5, 0.16))])
    render("plane_delete.png", 26, [(GREY, 1.0, box(0.28, 0.32, 0.72, 0.82)),
                                    (GREY, 1.0, line(0.2, 0.24, 0.8, 0.24, 0.07)),
                                    (GREY, 1.0, line(0.42, 0.15, 0.58, 0.15, 0.07))])
    render("plane_visiable.png", 26, eye(ORANGE, False))
    render("plane_invisiable.png", 26, eye(LIGHT, True))
    render("plane_rename_normal.png", 20, pencil(GREY))
    render("plane_rename_disabled.png", 20, pencil(LIGHT))
    render("refresh_coordinate.png", 18, [
        (ORANGE, 1.0, ring(0.5, 0.5, 0.32, 0.1, gap=(-1.2, -0.4))),
        (ORANGE, 1.0, poly([(0.62, 0.08), (0.92, 0.2), (0.68, 0.4)])),
    ])
    # The node icon: a translucent zone with a slowed-down speed arrow through it.
    render("ins_planes_icon.png", 64, [
        (BLUE, 0.35, poly([(0.2, 0.35), (0.5, 0.2), (0.8, 0.35), (0.8, 0.7), (0.5, 0.85), (0.2, 0.7)])),
        (BLUE, 1.0, line(0.2, 0.35, 0.5, 0.5, 0.04)),
        (BLUE, 1.0, line(0.5, 0.5, 0.8, 0.35, 0.04)),
        (BLUE, 1.0, line(0.5, 0.5, 0.5, 0.85, 0.04)),
        (BLUE, 1.0, lambda x, y: min(line(0.2, 0.35, 0.5, 0.2, 0.04)(x, y),
                                     line(0.5, 0.2, 0.8, 0.35, 0.04)(x, y),
                                     line(0.8, 0.35, 0.8, 0.7, 0.04)(x, y),
                                     line(0.8, 0.7, 0.5, 0.85, 0.04)(x, y),
                                     line(0.5, 0.85, 0.2, 0.7, 0.04)(x, y),
                                     line(0.2, 0.7, 0.2, 0.35, 0.04)(x, y))),
        (RED, 1.0, line(0.05, 0.62, 0.42, 0.62, 0.07)),
        (RED, 1.0, poly([(0.4, 0.52), (0.56, 0.62), (0.4, 0.72)])),
    ])


if __name__ == "__main__":
    main()

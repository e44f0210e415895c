#!/usr/bin/python3
"""Draws the small bundle images (drag badges, source-list icons) as PNG files.

Run once after changing a drawing: /usr/bin/python3 make_images.py (writes beside itself).
Plain Python only: shapes are sampled 4 x 4 per pixel for smooth edges.
"""
import math
import os
import struct
import zlib

SS = 4  # samples per pixel side


def png(path, width, height, pixels):
    raw = b"".join(b"\0" + bytes(v for px in pixels[y * width:(y + 1) * width] for v in px)
                   for y in range(height))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def in_round_rect(x, y, l, t, r, b, rad):
    if x < l or x > r or y < t or y > b:
        return False
    cx = min(max(x, l + rad), r - rad)
    cy = min(max(y, t + rad), b - rad)
    return (x - cx) ** 2 + (y - cy) ** 2 <= rad * rad


def render(width, height, layers):
    """layers: list of (predicate(x, y), (r, g, b, a)) painted in order, source-over."""
    pixels = []
    for py in range(height):
        for px in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    x = px + (sx + 0.5) / SS
                    y = py + (sy + 0.5) / SS
                    c = [0.0, 0.0, 0.0, 0.0]
                    for inside, colour in layers:
                        if inside(x, y):
                            a = colour[3] / 255
                            c = [colour[i] / 255 * a + c[i] * (1 - a) for i in range(3)] + [a + c[3] * (1 - a)]
                    for i in range(4):
                        acc[i] += c[i]
            n = SS * SS
            a = acc[3] / n
            rgb = [int(round(acc[i] / n / a * 255)) if a > 0 else 0 for i in range(3)]
            pixels.append((*rgb, int(round(a * 255))))
    return pixels


def badge(name, width):
    h = 22
    layers = [
        (lambda x, y: in_round_rect(x, y, 0.5, 0.5, width - 0.5, h - 0.5, (h - 1) / 2), (255, 255, 255, 255)),
        (lambda x, y: in_round_rect(x, y, 2, 2, width - 2, h - 2, (h - 4) / 2), (214, 40, 40, 255)),
    ]
    png(os.path.join(HERE, name + ".png"), width, 22, render(width, 22, layers))


def icon(name, layers):
    png(os.path.join(HERE, name + ".png"), 16, 16, render(16, 16, layers))


HERE = os.path.dirname(os.path.abspath(__file__))
GREY = (120, 126, 136, 255)
BLUE = (74, 132, 214, 255)
LIGHT = (236, 240, 246, 255)
FOLDER = (96, 156, 230, 255)

def rect(l, t, r, b, rad=1.5):
    return lambda x, y: in_round_rect(x, y, l, t, r, b, rad)

def disc(cx, cy, rad):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= rad * rad

if __name__ == "__main__":
    for name, width in (("DragBadge1-2", 22), ("DragBadge3", 28), ("DragBadge4", 34), ("DragBadge5", 42)):
        badge(name, width)
    stack = [(rect(3, 1, 15, 11), GREY), (rect(4, 2, 14, 10), LIGHT),
             (rect(1, 4, 13, 15), GREY), (rect(2, 5, 12, 14), LIGHT)]
    icon("set", stack)
    icon("smartGroup", stack + [(disc(7, 9.5, 3), (140, 96, 206, 255))])
    folder = [(rect(1, 2, 7, 6, 1), FOLDER), (rect(1, 4, 15, 14, 1.5), FOLDER),
              (rect(1, 6, 15, 14, 1.5), (130, 182, 240, 255))]
    icon("folder", folder)
    icon("collection", [(rect(2, 1, 14, 15), BLUE), (rect(4, 3, 12, 13, 0.5), LIGHT),
                        (rect(5, 5, 11, 6, 0), BLUE), (rect(5, 8, 11, 9, 0), BLUE)])
    icon("Application Set", [(rect(1, 1, 15, 15, 3), GREY), (rect(3, 3, 7, 7, 1), LIGHT),
                             (rect(9, 3, 13, 7, 1), LIGHT), (rect(3, 9, 7, 13, 1), LIGHT),
                             (rect(9, 9, 13, 13, 1), LIGHT)])
    globe = [(disc(12, 12, 4), (255, 255, 255, 255)), (disc(12, 12, 3), (46, 160, 90, 255))]
    icon("serverSet", stack + globe)
    icon("serverFolder", folder + globe)

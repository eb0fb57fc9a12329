#!/usr/bin/env python3
"""Writes data/icon.png, the window's 256x256 RGBA icon: a rounded accent
square with a white step response settling onto its dashed target line.
Run with /usr/bin/python3 after changing it (the build never needs it)."""
import math
import struct
import zlib
from pathlib import Path

SIZE = 256
ACCENT = (224, 42, 111)
RADIUS = 56


def coverage_rounded_square(x, y):
    # Distance-based coverage of the rounded square, antialiased over one pixel.
    cx = min(max(x, RADIUS), SIZE - RADIUS)
    cy = min(max(y, RADIUS), SIZE - RADIUS)
    d = math.hypot(x - cx, y - cy)
    return max(0.0, min(1.0, RADIUS + 0.5 - d))


def curve(t):
    # An underdamped second-order step response, t in [0, 1].
    zeta, wn = 0.35, 14.0
    wd = wn * math.sqrt(1 - zeta * zeta)
    phi = math.acos(zeta)
    return 1 - math.exp(-zeta * wn * t) * math.sin(wd * t + phi) / math.sqrt(1 - zeta * zeta)


def main():
    left, right, bottom, top = 40, 216, 200, 80  # y of 0 and of 1
    points = []
    for i in range(400):
        t = i / 399
        points.append((left + t * (right - left), bottom - curve(t) * (bottom - top)))

    def distance_to_curve(x, y):
        best = 1e9
        for (x0, y0), (x1, y1) in zip(points, points[1:]):
            dx, dy = x1 - x0, y1 - y0
            u = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
            best = min(best, math.hypot(x - (x0 + u * dx), y - (y0 + u * dy)))
        return best

    rows = bytearray()
    for y in range(SIZE):
        rows.append(0)  # no filter
        for x in range(SIZE):
            px, py = x + 0.5, y + 0.5
            a = coverage_rounded_square(px, py)
            r, g, b = ACCENT
            white = 0.0
            if left - 2 <= px <= right + 2 and top - 40 <= py <= bottom + 8:
                white = max(0.0, min(1.0, 6.5 - distance_to_curve(px, py)))
            # The dashed target line at the final value.
            if abs(py - top) < 2.5 and left <= px <= right and int((px - left) // 12) % 2 == 0:
                white = max(white, 0.55 * min(1.0, 2.5 - abs(py - top)))
            r = round(r + (255 - r) * white)
            g = round(g + (255 - g) * white)
            b = round(b + (255 - b) * white)
            rows += bytes((r, g, b, round(255 * a)))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    Path(__file__).resolve().parent.parent.joinpath("data", "icon.png").write_bytes(png)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Draws the program's icon, a written page under a magnifying glass, in the
standard 16 colours, and writes it as the PNG icons
packaging/icons/peramiru-SIZE.png: the window shows the 32 x 32 and 16 x 16
ones as its icon's two images, the desktop finds them all.

The PNG icons come in the sizes desktops look for. Up to 48 pixels the
picture is drawn at the size itself (16 and 32 are the window icon's two
images); 64, 128 and 256 are the 32-pixel picture with each pixel made a
square of 2, 4 or 8, so that the writing keeps its pixel lines. Each is an
8-bit palette image (the 16 colours and one transparent entry) with nothing
in it that changes from run to run: the same script writes the same bytes.

Usage: scripts/make-icon.py [--png-dir DIR]
"""
import argparse
import math
import os
import struct
import zlib

# The standard 16 colours, in their usual order.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, MAROON, OLIVE, NAVY, TEAL, SILVER, GRAY, YELLOW, AQUA, WHITE = 0, 1, 3, 4, 6, 7, 8, 11, 14, 15
CLEAR = None


def draw(size):
    """The picture at one size: rows top-down of palette indices or CLEAR."""
    s = size / 32.0
    px = [[CLEAR] * size for _ in range(size)]

    # The page with its top-right corner folded over.
    left, top, right, bottom, fold = round(3 * s), round(1 * s), round(22 * s), round(29 * s), round(7 * s)
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            cut = x - (right - fold) > y - top  # beyond the fold's diagonal
            if cut:
                continue
            edge = x in (left, right) or y in (top, bottom) or x - (right - fold) == y - top
            px[y][x] = GRAY if edge else WHITE
    for i in range(fold):
        for j in range(i + 1):
            x, y = right - fold + j, top + i
            px[y][x] = GRAY if j in (0, i) or i == fold - 1 else SILVER

    # Lines of writing.
    step = 3 if size >= 32 else 2
    for y in range(top + round(6 * s), bottom - 1, step):
        width = right - left - (2 if size < 32 else 5) - (6 * s if (y // step) % 3 == 2 else 0)
        for x in range(left + max(2, round(3 * s)), left + round(width)):
            px[y][x] = NAVY

    # The glass: a black rim round a pale lens that tints the writing, and
    # a short handle towards the bottom-right corner.
    cx, cy, outer = 19.5 * s, 18.5 * s, 8.5 * s
    rim = 2.0 * s if size >= 32 else 1.2
    for y in range(size):
        for x in range(size):
            d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
            if d <= outer - rim:
                if px[y][x] == NAVY:
                    px[y][x] = TEAL
                else:
                    highlight = math.hypot(x + 0.5 - (cx - 3 * s), y + 0.5 - (cy - 3 * s)) < 2 * s
                    px[y][x] = WHITE if highlight else AQUA
            elif d <= outer:
                px[y][x] = BLACK
    handle = 2.2 * s if size >= 32 else 1.2
    x0, y0, x1, y1 = cx + outer * 0.62, cy + outer * 0.62, 30.5 * s, 30.5 * s
    for y in range(size):
        for x in range(size):
            # Distance from the segment (x0, y0)-(x1, y1).
            vx, vy = x1 - x0, y1 - y0
            t = max(0.0, min(1.0, ((x + 0.5 - x0) * vx + (y + 0.5 - y0) * vy) / (vx * vx + vy * vy)))
            d = math.hypot(x + 0.5 - (x0 + t * vx), y + 0.5 - (y0 + t * vy))
            if d <= handle:
                px[y][x] = MAROON if d > handle * 0.45 or size < 32 else OLIVE
    return px


# The PNG sizes: drawn at the size, or the 32-pixel picture enlarged.
DRAWN_SIZES = (16, 22, 24, 32, 48)
ENLARGED_SIZES = (64, 128, 256)
PNG_CLEAR = len(PALETTE)  # the palette entry after the 16 colours


def png_picture(size):
    if size in DRAWN_SIZES:
        return draw(size)
    factor = size // 32
    return [[index for index in row for _ in range(factor)] for row in draw(32) for _ in range(factor)]


def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def png_file(size):
    px = png_picture(size)
    assert len(px) == size and all(len(row) == size for row in px)
    header = struct.pack(">IIBBBBB", size, size, 8, 3, 0, 0, 0)  # 8-bit palette, no interlace
    palette = b"".join(bytes(colour) for colour in PALETTE) + bytes(3)
    alpha = bytes([255] * len(PALETTE) + [0])
    rows = b"".join(b"\0" + bytes(PNG_CLEAR if index is CLEAR else index for index in row) for row in px)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"PLTE", palette)
            + png_chunk(b"tRNS", alpha) + png_chunk(b"IDAT", zlib.compress(rows, 9)) + png_chunk(b"IEND", b""))


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description="Draws the program's icons, for the window and the desktop.")
    parser.add_argument("--png-dir", default=os.path.join(root, "packaging", "icons"),
                        help="the folder of peramiru-SIZE.png (default: packaging/icons)")
    args = parser.parse_args()
    os.makedirs(args.png_dir, exist_ok=True)
    for size in DRAWN_SIZES + ENLARGED_SIZES:
        write(os.path.join(args.png_dir, "peramiru-%d.png" % size), png_file(size))


if __name__ == "__main__":
    main()

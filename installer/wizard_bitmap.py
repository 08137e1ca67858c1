#!/usr/bin/python3
"""Draws the picture at the left of the setup's welcome and finish pages from the panel's own
bitmaps: the tree as a seedling, young and full-grown, on the card's green. It carries no words,
so that it suits the pages of every language.

    wizard_bitmap.py BITMAPS OUTPUT

Writes a 164 x 314 bitmap, the size the setup's pages show it at.
"""

import struct
import sys
from pathlib import Path

from make_help import read_bmp

WIDTH, HEIGHT = 164, 314
CARD = (171, 200, 55)


def place(canvas, picture, left, top):
    for y, row in enumerate(picture):
        canvas[top + y][left:left + len(row)] = row


def write_bmp(path, rows):
    stride = (len(rows[0]) * 3 + 3) & ~3
    bits = bytearray()
    for row in reversed(rows):
        line = b"".join(bytes((b, g, r)) for r, g, b in row)
        bits += line + b"\0" * (stride - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(bits), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, len(rows[0]), len(rows), 1, 24, 0, len(bits), 2835, 2835, 0, 0)
    Path(path).write_bytes(header + info + bits)


def main(bitmaps, output):
    canvas = [[CARD] * WIDTH for _ in range(HEIGHT)]
    for name, top in (("stage02", 20), ("stage06", 118), ("stage10", 216)):
        picture = read_bmp(Path(bitmaps) / f"{name}.bmp")
        place(canvas, picture, (WIDTH - len(picture[0])) // 2, top)
    write_bmp(output, canvas)


if __name__ == "__main__":
    main(*sys.argv[1:])

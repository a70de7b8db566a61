#!/usr/bin/env python3
"""Makes resources/brick.png, the stone wall that the launcher window tiles.

    make_brick.py [OUT.png]            the wall picture (default: beside this script)
    make_brick.py --tiled N OUT.png    N by N copies side by side, to check the seams

The picture is 64 by 64, 4-bit indexed colour with 16 opaque greys (entry k is
8 * (k + 1)). Rough mottled courses fill the upper half, rectangular blocks with
dark joints the lower half. Every feature is laid out modulo 64 and the noise is
periodic, so the picture repeats without seams; it is fixed by SEED alone."""

import struct
import sys
import zlib
from pathlib import Path

SIZE = 64
SEED = 0x7A27
GREYS = 16


def hashed(*values):
    """A fixed pseudo-random number in [0, 1) for the integers given."""
    h = SEED
    for v in values:
        h = (h ^ (v & 0xFFFFFFFF)) * 0x01000193 & 0xFFFFFFFF
        h ^= h >> 15
        h = h * 0x2C1B3C6D & 0xFFFFFFFF
        h ^= h >> 12
    return h / 2**32


def periodic_noise(x, y, cell, layer):
    """Smooth value noise with a lattice of `cell` texels that wraps at SIZE."""
    period = SIZE // cell
    gx, gy = x / cell, y / cell
    ix, iy = int(gx), int(gy)
    fx, fy = gx - ix, gy - iy
    fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)

    def corner(i, j):
        return hashed(layer, i % period, j % period)

    top = corner(ix, iy) * (1 - fx) + corner(ix + 1, iy) * fx
    bottom = corner(ix, iy + 1) * (1 - fx) + corner(ix + 1, iy + 1) * fx
    return top * (1 - fy) + bottom * fy


def mottle(x, y):
    """Grain of the stone surface: a coarse and a fine layer, about -1.5 to 1.5."""
    return 2.0 * (periodic_noise(x, y, 8, 1) - 0.5) + 1.2 * (periodic_noise(x, y, 2, 2) - 0.5)


def clamp(level):
    return max(0, min(GREYS - 1, int(round(level))))


# Upper half: three courses of rough stones whose joints wander by a texel or two.
COURSES = [(0, 11), (11, 10), (21, 11)]


def upper(x, y):
    for course, (start, height) in enumerate(COURSES):
        if start <= y < start + height:
            break
    sway = int(round(3.0 * (periodic_noise(x, course * 16, 8, 3) - 0.5)))
    row = y - start
    if row + sway <= 0 or row == 0:
        return clamp(0.6 + hashed(4, x, y))
    stone, stone_left = stone_at(course, x + int(round(4.0 * (periodic_noise(x, y, 4, 5) - 0.5))))
    if stone_left:
        return clamp(0.8 + hashed(6, x, y))
    base = 3.5 + 3.0 * hashed(7, course, stone)
    edge = 0.8 if row + sway == 1 else 0.0
    return clamp(base + edge + 1.6 * mottle(x, y) + 1.2 * (hashed(8, x, y) - 0.5))


def stone_at(course, x):
    """Which stone of the course covers column x, and whether x is its left joint."""
    cuts = []
    position = int(hashed(9, course) * SIZE)
    while len(cuts) == 0 or position - cuts[0] < SIZE - 10:
        cuts.append(position)
        position += 10 + int(hashed(10, course, len(cuts)) * 9)
    x %= SIZE
    for index in range(len(cuts)):
        left = cuts[index] % SIZE
        width = (cuts[index + 1] if index + 1 < len(cuts) else cuts[0] + SIZE) - cuts[index]
        offset = (x - left) % SIZE
        if offset < width:
            return index, offset == 0
    raise AssertionError("the cuts cover every column")


# Lower half: four rows of blocks 8 texels high, each row with its own widths.
BLOCK_TOP = 32
BLOCK_HEIGHT = 8
BLOCK_WIDTHS = [[16, 16, 16, 16], [12, 20, 14, 18], [16, 16, 16, 16], [20, 12, 18, 14]]
BLOCK_SHIFT = [0, 6, 8, 2]


def lower(x, y):
    band = (y - BLOCK_TOP) // BLOCK_HEIGHT
    row = (y - BLOCK_TOP) % BLOCK_HEIGHT
    if row == 0:
        return clamp(0.3 + hashed(11, x, y))
    offset = (x - BLOCK_SHIFT[band]) % SIZE
    block = 0
    while offset >= BLOCK_WIDTHS[band][block]:
        offset -= BLOCK_WIDTHS[band][block]
        block += 1
    if offset == 0:
        return clamp(0.3 + hashed(12, x, y))
    base = 3.0 + 4.0 * hashed(13, band, block)
    shade = 1.0 if row == 1 else (-1.0 if row == BLOCK_HEIGHT - 1 else 0.0)
    return clamp(base + shade + 0.6 * mottle(x, y) + 0.6 * (hashed(14, x, y) - 0.5))


def pixels():
    return [[upper(x, y) if y < BLOCK_TOP else lower(x, y) for x in range(SIZE)] for y in range(SIZE)]


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def png(rows):
    """A 4-bit indexed PNG of the rows (lists of palette indices)."""
    width, height = len(rows[0]), len(rows)
    raw = bytearray()
    for row in rows:
        raw.append(0)
        padded = row + [0] * (len(row) % 2)
        raw += bytes(padded[i] << 4 | padded[i + 1] for i in range(0, len(padded), 2))
    palette = b"".join(bytes([8 * (k + 1)] * 3) for k in range(GREYS))
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 4, 3, 0, 0, 0))
            + chunk(b"PLTE", palette)
            + chunk(b"tRNS", bytes([255] * GREYS))
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def main(arguments):
    wall = pixels()
    if arguments[:1] == ["--tiled"]:
        copies, out = int(arguments[1]), Path(arguments[2])
        wall = [row * copies for row in wall] * copies
    else:
        out = Path(arguments[0]) if arguments else Path(__file__).with_name("brick.png")
    out.write_bytes(png(wall))


if __name__ == "__main__":
    main(sys.argv[1:])

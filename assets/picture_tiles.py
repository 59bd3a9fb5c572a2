#!/usr/bin/env python3
"""Build-time tool of the Windows build, which has no Qt: cuts a picture that
ImageMagick decoded into a binary PPM into tiles, and writes what
TileFormat.h describes, the blob picture_tiles.cpp writes on Linux.

  picture_tiles.py PICTURE.ppm OUT.tiles

The tiles are laid out as TileFormat.h's tileIndex lays them out; the
program reads them with that function, so the two must stay the same.
"""

import struct
import sys

TILE_SIDE = 32
TILE_BYTES = TILE_SIDE * TILE_SIDE * 4
HEADER_BYTES = 4096
MAGIC = b"CBT1"


def tiles_along(pixels):
    return (pixels + TILE_SIDE - 1) // TILE_SIDE


def tile_index(across, down, wide, high):
    """Square shells from the top-left corner: after the shells nearer the
    corner, shell k is its row (down == k) from the left, then its column
    (across == k) from the top."""
    shell = max(across, down)
    before = min(shell, wide) * min(shell, high)
    if down == shell:
        return before + across
    row = min(shell + 1, wide) if shell < high else 0
    return before + row + down


def read_ppm(path):
    """Width, height and the RGB bytes of a binary PPM of 8-bit samples."""
    with open(path, "rb") as f:
        data = f.read()
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while end < len(data) and not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise ValueError("no binary PPM of 8-bit samples")
    width, height = int(fields[1]), int(fields[2])
    # One whitespace byte ends the header.
    pixels = data[pos + 1:pos + 1 + width * height * 3]
    if width == 0 or height == 0 or len(pixels) != width * height * 3:
        raise ValueError("%dx%d pixels, but %d bytes of them" % (width, height, len(pixels)))
    return width, height, pixels


def tiles(width, height, rgb):
    # 0xffRRGGBB little-endian: B, G, R, then 0xff.
    bgrx = bytearray(width * height * 4)
    bgrx[0::4] = rgb[2::3]
    bgrx[1::4] = rgb[1::3]
    bgrx[2::4] = rgb[0::3]
    bgrx[3::4] = b"\xff" * (width * height)

    wide, high = tiles_along(width), tiles_along(height)
    blob = bytearray(HEADER_BYTES + wide * high * TILE_BYTES)
    blob[:16] = MAGIC + struct.pack("<III", width, height, TILE_SIDE)
    for y in range(height):
        for x in range(0, width, TILE_SIDE):
            tile = tile_index(x // TILE_SIDE, y // TILE_SIDE, wide, high)
            at = HEADER_BYTES + tile * TILE_BYTES + (y % TILE_SIDE) * TILE_SIDE * 4
            pixels = min(TILE_SIDE, width - x)
            start = (y * width + x) * 4
            blob[at:at + pixels * 4] = bgrx[start:start + pixels * 4]
    return blob


def main():
    if len(sys.argv) != 3:
        print("usage: %s PICTURE.ppm OUT.tiles" % sys.argv[0], file=sys.stderr)
        return 2
    try:
        width, height, rgb = read_ppm(sys.argv[1])
    except (OSError, ValueError, IndexError) as e:
        print("%s: %s: %s" % (sys.argv[0], sys.argv[1], e), file=sys.stderr)
        return 1
    blob = tiles(width, height, rgb)
    try:
        with open(sys.argv[2], "wb") as out:
            out.write(blob)
    except OSError as e:
        print("%s: %s: %s" % (sys.argv[0], sys.argv[2], e), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

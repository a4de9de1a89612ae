#!/usr/bin/env python3
"""Writes the game's desktop icons from the player's ship, tile 0 of the
sprite sheet (the 20 x 20 pixels at its top left).

    makeicons.py TILES.png OUTDIR SIZE...
    makeicons.py --ico TILES.png OUT.ico SIZE...

writes OUTDIR/NxN/apps/brevandor.png for every size N, or one Windows icon
file holding every size (32-bit bitmaps with their transparency mask, the
256 one as PNG): the ship's opaque pixels (their bounding box within the
tile) scaled by the largest whole factor that fits N, nearest neighbour,
centred on a transparent square. A whole factor keeps every sprite pixel
the same size, so the ship stays symmetric and sharp; the sheet's own
colours are the only ones written. An icon smaller than the ship (Windows'
16 pixels) keeps the ship's middle at one pixel a pixel.

Run by the build; the PNG helpers are the art tool's.
"""

import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from makeart import ArtError, png_bytes, read_png, write_png  # noqa: E402

TILE = 20


def ship_pixels(sheet_path):
    """The opaque part of tile 0: (width, height, rgba)."""
    width, height, rgba = read_png(sheet_path)
    if width < TILE or height < TILE:
        raise ArtError("%s: smaller than one %d x %d tile" % (sheet_path, TILE, TILE))

    def at(x, y):
        o = (y * width + x) * 4
        return rgba[o:o + 4]

    opaque = [(x, y) for y in range(TILE) for x in range(TILE) if at(x, y)[3]]
    if not opaque:
        raise ArtError("%s: tile 0 is empty" % sheet_path)
    x0, x1 = min(x for x, _ in opaque), max(x for x, _ in opaque) + 1
    y0, y1 = min(y for _, y in opaque), max(y for _, y in opaque) + 1
    out = bytearray()
    for y in range(y0, y1):
        for x in range(x0, x1):
            out += at(x, y)
    return x1 - x0, y1 - y0, bytes(out)


def icon(size, w, h, rgba):
    k = max(1, size // max(w, h))
    # The drawn part, and how much of the scaled ship is cut off each side.
    dw, dh = min(w * k, size), min(h * k, size)
    cx, cy = (w * k - dw) // 2, (h * k - dh) // 2
    left, top = (size - dw) // 2, (size - dh) // 2
    out = bytearray(size * size * 4)
    for y in range(dh):
        for x in range(dw):
            s = (((y + cy) // k) * w + (x + cx) // k) * 4
            d = ((top + y) * size + left + x) * 4
            out[d:d + 4] = rgba[s:s + 4]
    return out


def bitmap(size, rgba):
    """An icon image as Windows' icon bitmap: BGRA rows bottom up, then the
    1-bit mask (set where transparent), its rows padded to 32 bits."""
    mask_row = (size + 31) // 32 * 4
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, size * size * 4 + mask_row * size, 0, 0, 0, 0)
    pixels, mask = bytearray(), bytearray()
    for y in reversed(range(size)):
        bits = bytearray(mask_row)
        for x in range(size):
            r, g, b, a = rgba[(y * size + x) * 4:(y * size + x) * 4 + 4]
            pixels += bytes((b, g, r, a))
            if not a:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + pixels + mask


def ico_bytes(sizes, w, h, rgba):
    images = []
    for n in sizes:
        if not 1 <= n <= 256:
            raise ArtError("a Windows icon is 1 to 256 pixels, not %d" % n)
        pixels = icon(n, w, h, rgba)
        images.append(png_bytes(n, n, pixels) if n == 256 else bitmap(n, pixels))
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for n, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", n % 256, n % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


def main(argv):
    ico = len(argv) > 1 and argv[1] == "--ico"
    if ico:
        argv = argv[1:]
    if len(argv) < 4 or not all(s.isdigit() and 0 < int(s) <= 1024 for s in argv[3:]):
        print("usage: makeicons.py [--ico] TILES.png OUTDIR|OUT.ico SIZE...  (SIZE: pixels, 1 to 1024)",
              file=sys.stderr)
        return 2
    sheet, out = argv[1], argv[2]
    try:
        sizes = [int(s) for s in argv[3:]]
        w, h, rgba = ship_pixels(sheet)
        if ico:
            with open(out, "wb") as f:
                f.write(ico_bytes(sizes, w, h, rgba))
        else:
            for n in sizes:
                write_png(os.path.join(out, "%dx%d" % (n, n), "apps", "brevandor.png"), n, n, icon(n, w, h, rgba))
    except (OSError, ValueError, ArtError) as e:
        print("makeicons: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

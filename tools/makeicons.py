#!/usr/bin/env python3
"""Writes the game's desktop icons from the player's ship, tile 0 of the
sprite sheet (the 20 x 20 pixels at its top left).

    makeicons.py TILES.png OUTDIR SIZE...

writes OUTDIR/NxN/apps/brevandor.png for every size N: the ship's opaque
pixels (their bounding box within the tile) scaled by the largest whole
factor that fits N, nearest neighbour, centred on a transparent square.
A whole factor keeps every sprite pixel the same size, so the ship stays
symmetric and sharp; the sheet's own colours are the only ones written.

Run by the build; the PNG helpers are the art tool's.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from makeart import ArtError, read_png, write_png  # noqa: E402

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
    k = size // max(w, h)
    if k < 1:
        raise ArtError("a %d pixel icon cannot hold the %d x %d ship" % (size, w, h))
    left, top = (size - w * k) // 2, (size - h * k) // 2
    out = bytearray(size * size * 4)
    for y in range(h * k):
        for x in range(w * k):
            s = ((y // k) * w + x // k) * 4
            d = ((top + y) * size + left + x) * 4
            out[d:d + 4] = rgba[s:s + 4]
    return out


def main(argv):
    if len(argv) < 4:
        print("usage: makeicons.py TILES.png OUTDIR SIZE...", file=sys.stderr)
        return 2
    sheet, outdir = argv[1], argv[2]
    try:
        sizes = [int(s) for s in argv[3:]]
        w, h, rgba = ship_pixels(sheet)
        for n in sizes:
            write_png(os.path.join(outdir, "%dx%d" % (n, n), "apps", "brevandor.png"), n, n, icon(n, w, h, rgba))
    except (OSError, ValueError, ArtError) as e:
        print("makeicons: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

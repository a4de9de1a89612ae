#!/usr/bin/env python3
"""Writes the game's pictures from the pixel maps in tools/art/.

    tools/art/tiles.txt -> games/brevandor/data/tiles.png  (sprite sheet)
    tools/art/font.txt  -> src/data/font.png               (8 x 8 font)

The PNGs are checked in; run this after editing a pixel map. With --check
it writes nothing and fails when a checked-in PNG does not hold the pixels
its map describes. With --preview DIR it also writes enlarged copies on
black (and the sheet's tile grid) for looking at the art.

Only the Python standard library is used.
"""

import argparse
import os
import struct
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ART = os.path.join(ROOT, "tools", "art")
TILES_PNG = os.path.join(ROOT, "games", "brevandor", "data", "tiles.png")
FONT_PNG = os.path.join(ROOT, "src", "data", "font.png")

TILE = 20
# Mirrored tiles are symmetric about the line between columns 8 and 9.
MIRROR_HALF = 9
SHEET_W, SHEET_H = 160, 40
CELL = 8
FONT_W = FONT_H = 16 * CELL


class ArtError(Exception):
    pass


def write_png(path, width, height, rgba):
    """RGBA, 8 bits a channel, filter 0 on every row; deterministic."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png_bytes(width, height, rgba))


def png_bytes(width, height, rgba):
    """The PNG file write_png writes, as bytes."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        raw += rgba[y * width * 4:(y + 1) * width * 4]

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr)
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def read_png(path):
    """Decodes the 8-bit RGBA PNGs this tool writes (any row filter)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ArtError("%s: not a PNG file" % path)
    pos, idat, width, height = 8, b"", 0, 0
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if (depth, colour) != (8, 6):
                raise ArtError("%s: not 8-bit RGBA" % path)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * 4
    out = bytearray()
    prev = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else b if pb <= pc else c
                line[i] = (line[i] + pred) & 0xFF
        out += line
        prev = line
    return width, height, bytes(out)


def parse_colour(text, where):
    text = text.strip().lower()
    if text == "transparent":
        return (0, 0, 0, 0)
    try:
        if len(text) == 6:
            return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4)) + (255,)
        if len(text) == 8:
            return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4, 6))
    except ValueError:
        pass
    raise ArtError("%s: bad colour %r" % (where, text))


def meaningful_lines(path):
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if line.strip() and not line.startswith(";"):
                yield n, line


def parse_tiles(path):
    """Palette block, then blocks "tile N at X,Y [mirror]: what" with 20 rows
    of 20 characters, or of 9 with "mirror": columns 9-17 mirror columns
    0-8 and the last two columns stay empty."""
    palette, tiles = {}, []
    lines = list(meaningful_lines(path))
    i = 0
    while i < len(lines):
        n, line = lines[i]
        where = "%s:%d" % (path, n)
        if line == "palette":
            i += 1
            while i < len(lines) and lines[i][1] != "end":
                n, entry = lines[i]
                key, _, value = entry.partition(" ")
                if len(key) != 1:
                    raise ArtError("%s:%d: palette keys are single characters" % (path, n))
                palette[key] = parse_colour((value.split() or [""])[0], "%s:%d" % (path, n))
                i += 1
            i += 1
            continue
        if "." not in palette:
            raise ArtError("%s: the palette must give '.' (transparent) before the tiles" % where)
        if not line.startswith("tile "):
            raise ArtError("%s: expected a tile header, got %r" % (where, line))
        head = line.split(":")[0].split()
        try:
            index = int(head[1])
            if head[2] != "at":
                raise ValueError
            x, y = (int(v) for v in head[3].split(","))
        except (IndexError, ValueError):
            raise ArtError("%s: header must read 'tile N at X,Y [mirror]: ...'" % where)
        mirror = "mirror" in head[4:]
        width = MIRROR_HALF if mirror else TILE
        rows = []
        for r in range(TILE):
            i += 1
            if i >= len(lines):
                raise ArtError("%s: tile %d has %d rows, needs %d" % (where, index, r, TILE))
            rn, row = lines[i]
            if len(row) != width:
                raise ArtError("%s:%d: row of %d characters, needs %d" % (path, rn, len(row), width))
            for c in row:
                if c not in palette:
                    raise ArtError("%s:%d: %r is not in the palette" % (path, rn, c))
            rows.append(row + row[::-1] + "." * (TILE - 2 * MIRROR_HALF) if mirror else row)
        tiles.append((index, x, y, rows))
        i += 1
    return palette, tiles


def build_tiles(path):
    palette, tiles = parse_tiles(path)
    pixels = bytearray(SHEET_W * SHEET_H * 4)
    seen = {}
    for index, x, y, rows in tiles:
        if index in seen:
            raise ArtError("%s: tile %d defined twice" % (path, index))
        if x % TILE or y % TILE or not (0 <= x <= SHEET_W - TILE and 0 <= y <= SHEET_H - TILE):
            raise ArtError("%s: tile %d at %d,%d is not a cell of the sheet" % (path, index, x, y))
        if (x, y) in seen.values():
            raise ArtError("%s: tile %d overlaps another tile" % (path, index))
        seen[index] = (x, y)
        for ty, row in enumerate(rows):
            for tx, c in enumerate(row):
                o = ((y + ty) * SHEET_W + x + tx) * 4
                pixels[o:o + 4] = bytes(palette[c])
    return pixels


def parse_font(path):
    """Header lines: "ink RRGGBB", "box RRGGBB" (the glyph of byte values
    that have none; printable ASCII must all be given, space excepted).
    Then "glyph C" (C a character, or 0xNN) and 8 rows of "." and "#"."""
    ink, box, glyphs = None, None, {}
    lines = list(meaningful_lines(path))
    i = 0
    while i < len(lines):
        n, line = lines[i]
        where = "%s:%d" % (path, n)
        if line.startswith("ink "):
            ink = parse_colour(line[4:], where)
        elif line.startswith("box "):
            box = parse_colour(line[4:], where)
        elif line.startswith("glyph "):
            name = line[6:]
            code = int(name, 16) if name.startswith("0x") and len(name) > 2 else ord(name) if len(name) == 1 else None
            if code is None or not 0 <= code <= 255:
                raise ArtError("%s: glyph names one character or 0xNN" % where)
            if code in glyphs:
                raise ArtError("%s: glyph %r defined twice" % (where, name))
            rows = []
            for r in range(CELL):
                i += 1
                if i >= len(lines):
                    raise ArtError("%s: glyph %r has %d rows, needs %d" % (where, name, r, CELL))
                rn, row = lines[i]
                if len(row) != CELL or set(row) - set(".#"):
                    raise ArtError("%s:%d: rows are 8 of '.' and '#'" % (path, rn))
                rows.append(row)
            glyphs[code] = rows
        else:
            raise ArtError("%s: unexpected %r" % (where, line))
        i += 1
    if ink is None or box is None:
        raise ArtError("%s: needs 'ink' and 'box' colours" % path)
    missing = [chr(c) for c in range(33, 127) if c not in glyphs]
    if missing:
        raise ArtError("%s: no glyph for %s" % (path, " ".join(missing)))
    return ink, box, glyphs


# A small box outline for byte values without a glyph (not 0 and space).
BOX = ["........", ".#####..", ".#...#..", ".#...#..", ".#...#..", ".#...#..", ".#####..", "........"]


def build_font(path):
    ink, box, glyphs = parse_font(path)
    pixels = bytearray(FONT_W * FONT_H * 4)
    for code in range(256):
        if code in glyphs:
            rows, colour = glyphs[code], ink
        elif code in (0, 32):
            continue
        else:
            rows, colour = BOX, box
        cx, cy = (code % 16) * CELL, (code // 16) * CELL
        for y, row in enumerate(rows):
            for x, c in enumerate(row):
                if c == "#":
                    o = ((cy + y) * FONT_W + cx + x) * 4
                    pixels[o:o + 4] = bytes(colour)
    return pixels


def enlarged(width, height, rgba, scale, grid=None):
    """On black, each pixel scale x scale; optional grid lines every `grid`
    source pixels."""
    w, h = width * scale, height * scale
    out = bytearray(w * h * 4)
    for y in range(h):
        for x in range(w):
            sx, sy = x // scale, y // scale
            o = (sy * width + sx) * 4
            r, g, b, a = rgba[o:o + 4]
            r, g, b = (r * a // 255, g * a // 255, b * a // 255)
            if grid and (x % (grid * scale) == 0 or y % (grid * scale) == 0):
                r, g, b = 60, 60, 90
            out[(y * w + x) * 4:(y * w + x) * 4 + 4] = bytes((r, g, b, 255))
    return w, h, out


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--check", action="store_true", help="compare instead of writing")
    parser.add_argument("--preview", metavar="DIR", help="also write enlarged copies here")
    args = parser.parse_args()

    try:
        jobs = [
            (TILES_PNG, SHEET_W, SHEET_H, build_tiles(os.path.join(ART, "tiles.txt")), TILE),
            (FONT_PNG, FONT_W, FONT_H, build_font(os.path.join(ART, "font.txt")), CELL),
        ]
    except ArtError as e:
        print("makeart: %s" % e, file=sys.stderr)
        return 1

    status = 0
    for path, w, h, pixels, grid in jobs:
        if args.check:
            try:
                got = read_png(path)
            except (OSError, ArtError, zlib.error) as e:
                print("makeart: %s" % e, file=sys.stderr)
                status = 1
                continue
            if got != (w, h, bytes(pixels)):
                print("makeart: %s is out of date; run tools/makeart.py" % os.path.relpath(path, ROOT), file=sys.stderr)
                status = 1
        else:
            write_png(path, w, h, pixels)
        if args.preview:
            base = os.path.splitext(os.path.basename(path))[0]
            write_png(os.path.join(args.preview, base + "-x2.png"), *enlarged(w, h, pixels, 2))
            write_png(os.path.join(args.preview, base + "-x8.png"), *enlarged(w, h, pixels, 8, grid))
    return status


if __name__ == "__main__":
    sys.exit(main())

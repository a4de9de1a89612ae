#!/usr/bin/env python3
"""Writes the fuzzers' seed inputs into fuzz/corpus/<target>/.

    shader/  the game's shader sources and 1.30 sources, each behind the
             byte that picks the detected GLSL version (100 + the byte)
    image/   tiny PNG, BMP, TGA and JPEG files of the layouts the codecs meet
    lua/     short scripts: libraries, errors, dofile, coroutines, limits

The seeds are checked in; run this after changing it. Only the Python
standard library is used; the PNG writer is tools/makeart.py's.
"""

import os
import re
import shutil
import struct
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPUS = os.path.join(ROOT, "fuzz", "corpus")
sys.path.insert(0, os.path.join(ROOT, "tools"))
import makeart  # noqa: E402


def c_string_constant(path, name):
    """The value of `char const *const name = "..." "...";` in a C++ file."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    m = re.search(r"\b%s\s*=\s*((?:\s*\"(?:[^\"\\]|\\.)*\")+)\s*;" % re.escape(name), text)
    if not m:
        raise SystemExit("makecorpus: %s not found in %s" % (name, path))
    out = ""
    for piece in re.findall(r"\"((?:[^\"\\]|\\.)*)\"", m.group(1)):
        out += piece.encode("latin-1").decode("unicode_escape")
    return out


def version_byte(version):
    return struct.pack("b", version - 100)


GLSL130 = (
    "[vert.glsl]\n"
    "#version 130\n"
    "in vec2 in_Position;\n"
    "in vec4 in_Color;\n"
    "in vec2 in_TexCoord1;\n"
    "uniform mat4 u_matrix;\n"
    "out vec4 pass_color;\n"
    "out vec2 pass_uv;\n"
    "void main(void)\n"
    "{\n"
    "    pass_color = in_Color;\n"
    "    pass_uv = in_TexCoord1;\n"
    "    gl_Position = u_matrix * vec4(in_Position, 0.0, 1.0);\n"
    "}\n"
    "[frag.glsl]\n"
    "#version 130\n"
    "uniform sampler2D u_texture;\n"
    "in vec4 pass_color;\n"
    "in vec2 pass_uv;\n"
    "void main(void)\n"
    "{\n"
    "    gl_FragColor = pass_color * texture2D(u_texture, pass_uv);\n"
    "}\n"
    "[vert.hlsl]\n"
    "float4 main(float2 in_Position : POSITION) : POSITION { return float4(in_Position, 0, 1); }\n"
    "[frag.hlsl]\n"
    "float4 main() : COLOR { return float4(1, 1, 1, 1); }\n"
)


def shader_seeds():
    game = os.path.join(ROOT, "games", "brevandor")
    explosion = c_string_constant(os.path.join(game, "explosion.cpp"), "kExplosionSource")
    starfield = c_string_constant(os.path.join(game, "starfield.cpp"), "kStarfieldSource")
    return {
        "explosion-120": version_byte(120) + explosion.encode(),
        "starfield-130": version_byte(130) + starfield.encode(),
        "glsl130-on-120": version_byte(120) + GLSL130.encode(),
        "glsl130-on-110": version_byte(110) + GLSL130.encode(),
        "glsl140-crlf-on-120": version_byte(120)
        + GLSL130.replace("#version 130", "#version 140").replace("\n", "\r\n").encode(),
        "no-main-on-120": version_byte(120)
        + b"[vert.glsl]\n#version 130\nin vec2 a;\n[frag.glsl]\n#version 130\nout vec4 c;\n",
    }


def png_bytes(width, height, rgba):
    path = os.path.join(CORPUS, ".tmp.png")
    makeart.write_png(path, width, height, rgba)
    with open(path, "rb") as f:
        data = f.read()
    os.remove(path)
    return data


def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png_palette(width, height, depth, indices, palette, trns):
    """A colour-type 3 PNG; `indices` row by row, packed at `depth` bits."""
    raw = bytearray()
    per_byte = 8 // depth
    for y in range(height):
        raw.append(0)
        row = indices[y * width:(y + 1) * width]
        for i in range(0, width, per_byte):
            b = 0
            for j, v in enumerate(row[i:i + per_byte]):
                b |= v << (8 - depth * (j + 1))
            raw.append(b)
    ihdr = struct.pack(">IIBBBBB", width, height, depth, 3, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + png_chunk(b"PLTE", bytes(palette))
            + png_chunk(b"tRNS", bytes(trns)) + png_chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + png_chunk(b"IEND", b""))


def png_grey16(width, height, samples):
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for v in samples[y * width:(y + 1) * width]:
            raw += struct.pack(">H", v)
    ihdr = struct.pack(">IIBBBBB", width, height, 16, 0, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + png_chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + png_chunk(b"IEND", b""))


def bmp(width, height, bpp, rows, palette=b"", compression=0, data=None):
    """A BMP with a 40-byte header; `rows` bottom-up, unpadded."""
    if data is None:
        stride = (width * bpp // 8 + 3) & ~3
        data = b"".join(r + b"\0" * (stride - len(r)) for r in rows)
    offset = 14 + 40 + len(palette)
    return (b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset)
            + struct.pack("<IiiHHIIiiII", 40, width, height, 1, bpp, compression, len(data), 2835, 2835,
                          len(palette) // 4, 0)
            + palette + data)


def tga(width, height, kind, bpp, pixels, cmap=b"", cmap_entries=0, descriptor=0x20):
    """A TGA with no id field; kind 1 colour-mapped, 2 true colour, 10 RLE."""
    has_map = 1 if cmap else 0
    header = struct.pack("<BBBHHBHHHHBB", 0, has_map, kind, 0, cmap_entries, 24 if cmap else 0, 0, 0,
                         width, height, bpp, descriptor)
    return header + cmap + pixels


def jpeg_grey8x8():
    """A baseline 8 x 8 grey JPEG: one block, every coefficient 0 (mid grey),
    with one-code Huffman tables (category 0 for DC, end-of-block for AC)."""
    def segment(marker, body):
        return b"\xff" + bytes([marker]) + struct.pack(">H", len(body) + 2) + body

    dqt = segment(0xDB, b"\x00" + b"\x01" * 64)
    sof = segment(0xC0, b"\x08" + struct.pack(">HH", 8, 8) + b"\x01" + b"\x01\x11\x00")
    one_code = b"\x01" + b"\x00" * 15 + b"\x00"
    dht = segment(0xC4, b"\x00" + one_code + b"\x10" + one_code)
    sos = segment(0xDA, b"\x01\x01\x00\x00\x3f\x00")
    # DC "0" (category 0), AC "0" (end of block), padded with ones.
    return b"\xff\xd8" + dqt + sof + dht + sos + b"\x3f" + b"\xff\xd9"


def image_seeds():
    rgba2x2 = bytes([255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 255, 255, 255, 255])
    palette4 = bytes([0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0])  # B, G, R, X
    # Bottom row: two of index 1, one of 3, end of line; top row: three of
    # 2, end of picture.
    rle8 = b"\x02\x01\x01\x03\x00\x00\x03\x02\x00\x01"
    return {
        "rgba-2x2.png": png_bytes(2, 2, rgba2x2),
        "palette-3x2.png": png_palette(3, 2, 2, [0, 1, 2, 3, 0, 1], [255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9],
                                       [255, 128]),
        "grey16-2x1.png": png_grey16(2, 1, [0, 65535]),
        "rgb24-2x2.bmp": bmp(2, 2, 24, [b"\x01\x02\x03\x04\x05\x06", b"\x07\x08\x09\x0a\x0b\x0c"]),
        "pal8-3x2.bmp": bmp(3, 2, 8, [b"\x00\x01\x02", b"\x03\x00\x01"], palette4),
        "rle8-3x2.bmp": bmp(3, 2, 8, None, palette4, compression=1, data=rle8),
        "bgra32-2x1.tga": tga(2, 1, 2, 32, b"\x01\x02\x03\xff\x04\x05\x06\x80", descriptor=0x28),
        "rle24-3x1.tga": tga(3, 1, 10, 24, b"\x82\x10\x20\x30"),
        "mapped-2x2.tga": tga(2, 2, 1, 8, b"\x00\x01\x01\x00", cmap=b"\x00\x00\xff\xff\xff\xff", cmap_entries=2),
        "grey-8x8.jpg": jpeg_grey8x8(),
    }


LUA = {
    "libs.lua": """-- The libraries the host opens, and the two it leaves out.
assert(type(coroutine.create) == "function" and type(table.concat) == "function")
assert(string.format("%03d", 7) == "007" and bit32.band(12, 10) == 8)
assert(io == nil and os == nil)
return math.floor(2.5), debug.traceback("x")
""",
    "errors.lua": """local ok, err = pcall(error, {code = 1})
assert(not ok and err.code == 1)
ok, err = pcall(function() local t = nil; return t.x end)
assert(not ok)
print(select("#", xpcall(function() error("boom") end, debug.traceback)))
error(setmetatable({}, {__tostring = function() return "obj" end}))
""",
    "dofile.lua": """-- The runner from inside: itself (the C stack ends the recursion), a
-- missing file, a name that is not a string.
depth = (depth or 0) + 1
if depth < 4 then pcall(dofile, "fuzz.lua") end
print(pcall(dofile, "absent.lua"))
print(pcall(dofile, {}))
print(pcall(dofile))
return depth, "result"
""",
    "coroutines.lua": """local co = coroutine.wrap(function(a)
  for i = 1, 3 do a = coroutine.yield(a + i) end
  return "done"
end)
local x = co(1)
x = co(x) x = co(x)
local gen = coroutine.create(function() error("inside") end)
print(coroutine.resume(gen))
print(coroutine.status(gen))
""",
    "strings.lua": """local s = string.rep("ab", 100, ",")
local t = {}
for w in s:gmatch("[^,]+") do t[#t + 1] = w:upper() end
assert(#table.concat(t) == 200)
print(("%q"):format("a\\0b\\n"), s:find("b,a", 1, true), s:sub(-3), s:byte(1, 4))
print(string.format("%5.2f %x %s", 3.14159, 255, tostring(nil)))
""",
    "tables.lua": """local t = setmetatable({}, {__index = function(_, k) return k * 2 end,
  __newindex = function(t, k, v) rawset(t, k, v + 1) end, __len = function() return 42 end})
t[1] = 1
assert(t[1] == 2 and t[5] == 10 and #t == 42)
local a = {5, 3, 8, 1}
table.sort(a, function(x, y) return x > y end)
print(table.unpack(a))
table.insert(a, 1, 0) table.remove(a)
print(next({}), rawlen(a), rawequal(a, a))
""",
    "loops.lua": """-- Ends only through the instruction budget.
local n = 0
while true do
  n = n + 1
  pcall(function() for i = 1, 1e9 do end end)
end
""",
    "memory.lua": """-- Ends only through the memory budget.
local t = {}
local s = string.rep("x", 1024 * 1024)
while true do t[#t + 1] = s .. #t end
""",
    "syntax.lua": """local x = = 1
""",
    "load.lua": """local f = load("return 1 + ...")
assert(f(2) == 3)
print(load("syntax error here"))
local env = {}
load("y = 5", "chunk", "t", env)()
assert(env.y == 5 and y == nil)
return load(function() return nil end)
""",
}


def write(target, seeds):
    d = os.path.join(CORPUS, target)
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
    for name, data in sorted(seeds.items()):
        with open(os.path.join(d, name), "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode())


def main():
    write("shader", shader_seeds())
    write("image", image_seeds())
    write("lua", LUA)
    return 0


if __name__ == "__main__":
    sys.exit(main())

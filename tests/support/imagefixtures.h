// Small picture files built byte by byte for the image and tile-set tests:
// PNGs of every colour type (stored deflate blocks, so no zlib is needed),
// hostile variants of them, and uncompressed BMPs for the SDL_image codec.
// Plus a scratch data directory the tests point System's path list at.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "base/hash.h"
#include "logcapture.h"
#include "system.h"

namespace qub::test
{

using Bytes = std::string;

inline void PutBE32(Bytes &b, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        b += (char)((v >> s) & 0xFF);
}

inline void PutLE16(Bytes &b, uint32_t v)
{
    b += (char)(v & 0xFF);
    b += (char)((v >> 8) & 0xFF);
}

inline void PutLE32(Bytes &b, uint32_t v)
{
    PutLE16(b, v & 0xFFFF);
    PutLE16(b, v >> 16);
}

// A zlib stream of stored (uncompressed) deflate blocks.
inline Bytes ZlibStored(Bytes const &raw)
{
    Bytes out = "\x78\x01";
    size_t pos = 0;
    do
    {
        size_t n = raw.size() - pos < 65535 ? raw.size() - pos : 65535;
        out += (char)(pos + n == raw.size() ? 1 : 0);
        PutLE16(out, (uint32_t)n);
        PutLE16(out, (uint32_t)~n & 0xFFFF);
        out.append(raw, pos, n);
        pos += n;
    } while (pos < raw.size());
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw)
    {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    PutBE32(out, (b << 16) | a);
    return out;
}

inline Bytes PngChunk(char const *type, Bytes const &data)
{
    Bytes out;
    PutBE32(out, (uint32_t)data.size());
    Bytes body = Bytes(type, 4) + data;
    out += body;
    PutBE32(out, Crc32(body.data(), body.size()));
    return out;
}

inline Bytes const kPngSignature("\x89PNG\r\n\x1a\n", 8);

struct PngDesc
{
    uint32_t width = 1, height = 1;
    int depth = 8;
    int colour = 6; // 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
    // One value per channel per pixel, row by row, at the bit depth.
    std::vector<uint16_t> samples;
    Bytes plte, trns;
    // Replaces the packed samples when set (for lying headers).
    Bytes raw;
    bool rawset = false;
};

// A description of w x h pixels: colour type, bit depth, the samples and
// the optional palette and transparency chunks.
inline PngDesc Desc(uint32_t w, uint32_t h, int colour, int depth, std::vector<uint16_t> samples,
                    Bytes plte = "", Bytes trns = "")
{
    PngDesc d;
    d.width = w;
    d.height = h;
    d.colour = colour;
    d.depth = depth;
    d.samples = std::move(samples);
    d.plte = std::move(plte);
    d.trns = std::move(trns);
    return d;
}

inline int PngChannels(int colour)
{
    switch (colour)
    {
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 1;
    }
}

// Scanlines with filter byte 0, samples packed big-endian / MSB first.
inline Bytes PackPngRows(PngDesc const &d)
{
    Bytes out;
    int per_row = (int)d.width * PngChannels(d.colour);
    for (uint32_t y = 0; y < d.height; ++y)
    {
        out += '\0';
        if (d.depth == 16)
            for (int i = 0; i < per_row; ++i)
            {
                uint16_t v = d.samples[y * per_row + i];
                out += (char)(v >> 8);
                out += (char)(v & 0xFF);
            }
        else
        {
            int bits = 0;
            unsigned acc = 0;
            for (int i = 0; i < per_row; ++i)
            {
                acc = (acc << d.depth) | d.samples[y * per_row + i];
                bits += d.depth;
                if (bits == 8)
                {
                    out += (char)acc;
                    acc = 0;
                    bits = 0;
                }
            }
            if (bits)
                out += (char)(acc << (8 - bits));
        }
    }
    return out;
}

inline Bytes MakePng(PngDesc const &d)
{
    Bytes ihdr;
    PutBE32(ihdr, d.width);
    PutBE32(ihdr, d.height);
    ihdr += (char)d.depth;
    ihdr += (char)d.colour;
    ihdr += Bytes(3, '\0');
    Bytes out = kPngSignature + PngChunk("IHDR", ihdr);
    if (!d.plte.empty())
        out += PngChunk("PLTE", d.plte);
    if (!d.trns.empty())
        out += PngChunk("tRNS", d.trns);
    out += PngChunk("IDAT", ZlibStored(d.rawset ? d.raw : PackPngRows(d)));
    out += PngChunk("IEND", "");
    return out;
}

// An 8-bit RGBA PNG from R, G, B, A bytes.
inline Bytes MakeRgbaPng(uint32_t w, uint32_t h, std::vector<uint8_t> const &rgba)
{
    PngDesc d;
    d.width = w;
    d.height = h;
    d.samples.assign(rgba.begin(), rgba.end());
    return MakePng(d);
}

// An uncompressed BMP (bottom-up rows, each padded to 4 bytes). `pixels`
// holds palette indices for 8 bits, B, G, R for 24 and B, G, R, X for 32;
// `palette` holds B, G, R, X entries.
inline Bytes MakeBmp(int w, int h, int bpp, Bytes const &pixels, Bytes const &palette = "")
{
    int rowbytes = w * bpp / 8;
    int stride = (rowbytes + 3) & ~3;
    uint32_t offset = 14 + 40 + (uint32_t)palette.size();
    Bytes out = "BM";
    PutLE32(out, offset + (uint32_t)(stride * h));
    PutLE32(out, 0);
    PutLE32(out, offset);
    PutLE32(out, 40);
    PutLE32(out, (uint32_t)w);
    PutLE32(out, (uint32_t)h);
    PutLE16(out, 1);
    PutLE16(out, (uint32_t)bpp);
    PutLE32(out, 0); // BI_RGB
    PutLE32(out, (uint32_t)(stride * h));
    PutLE32(out, 2835);
    PutLE32(out, 2835);
    PutLE32(out, (uint32_t)palette.size() / 4);
    PutLE32(out, 0);
    out += palette;
    for (int y = h - 1; y >= 0; --y)
    {
        out.append(pixels, (size_t)(y * rowbytes), (size_t)rowbytes);
        out += Bytes((size_t)(stride - rowbytes), '\0');
    }
    return out;
}

// A 32-bit BMP with a version 4 header whose masks give B, G, R order and
// no alpha: SDL makes a 4-byte surface without an alpha mask of it.
inline Bytes MakeBmpV4NoAlpha(int w, int h, Bytes const &bgrx)
{
    uint32_t offset = 14 + 108;
    Bytes out = "BM";
    PutLE32(out, offset + (uint32_t)bgrx.size());
    PutLE32(out, 0);
    PutLE32(out, offset);
    PutLE32(out, 108);
    PutLE32(out, (uint32_t)w);
    PutLE32(out, (uint32_t)-h); // top-down
    PutLE16(out, 1);
    PutLE16(out, 32);
    PutLE32(out, 3); // BI_BITFIELDS
    PutLE32(out, (uint32_t)bgrx.size());
    PutLE32(out, 2835);
    PutLE32(out, 2835);
    PutLE32(out, 0);
    PutLE32(out, 0);
    PutLE32(out, 0x00FF0000);
    PutLE32(out, 0x0000FF00);
    PutLE32(out, 0x000000FF);
    PutLE32(out, 0);
    out += Bytes(108 - 56, '\0');
    return out + bgrx;
}

// An uncompressed true-colour TGA, top row first; `bgra` holds B, G, R, A.
// A progressive JPEG's frame (8 x 8, one component) and `scans` scans,
// each one's coded data holding a stuffed 0xFF and a restart marker, which
// do not end it. Its structure only: no tables, nothing a decoder can use.
inline Bytes JpegOfScans(int scans)
{
    Bytes b("\xff\xd8\xff\xc2\x00\x0b\x08\x00\x08\x00\x08\x01\x01\x11\x00", 15);
    for (int i = 0; i < scans; ++i)
        b += Bytes("\xff\xda\x00\x08\x01\x01\x00\x00\x3f\x00"
                   "\x12\xff\x00\x34\xff\xd0\x56",
                   17);
    return b + Bytes("\xff\xd9", 2);
}

inline Bytes MakeTga(int w, int h, Bytes const &bgra)
{
    Bytes out(2, '\0');
    out += '\x02';
    out += Bytes(9, '\0');
    PutLE16(out, (uint32_t)w);
    PutLE16(out, (uint32_t)h);
    out += '\x20';      // 32 bits a pixel
    out += '\x28';      // top-left origin, 8 alpha bits
    return out + bgra;
}

// The same header with image type 10: `packets` holds run-length
// packets (a count byte, then one pixel for a run or count + 1 raw ones).
inline Bytes MakeRleTga(int w, int h, Bytes const &packets)
{
    Bytes out = MakeTga(w, h, packets);
    out[2] = '\x0a';
    return out;
}

inline void WriteFile(std::filesystem::path const &path, Bytes const &bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), (std::streamsize)bytes.size());
}

// An empty scratch folder <build>/tests/fixtures/<name>-<pid>/ that goes
// away with the object: one per process, since ctest runs cases side by
// side.
class ScratchDir
{
public:
    explicit ScratchDir(std::string const &name)
      : m_path(std::filesystem::path(QUB_BINARY_DIR) / "tests" / "fixtures"
               / (name + "-" + std::to_string(getpid())))
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
        std::filesystem::create_directories(m_path);
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

    ScratchDir(ScratchDir const &) = delete;
    ScratchDir &operator=(ScratchDir const &) = delete;

    std::filesystem::path const &Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Three scratch data directories, searched in order, under the build
// folder; System's path list points at them while the object lives.
class DataDirs
{
public:
    explicit DataDirs(std::string const &name)
      : m_scratch(name), m_root(m_scratch.Path())
    {
        std::filesystem::create_directories(m_root / "a" / "b");
        std::filesystem::create_directories(m_root / "proj");
        std::string exe = (m_root / "exe").string();
        char *argv[] = {exe.data(), nullptr};
        System::ResetForTest();
        LogCapture quiet; // the list of directories it reports
        System::Init(1, argv, (m_root / "proj").string().c_str(), (m_root / "a" / "b").string().c_str(), "");
    }

    ~DataDirs() { System::ResetForTest(); }

    // The data directories in search order: 0 the "binary" one, 1 the
    // "sources" one, 2 the "project" one.
    std::filesystem::path Dir(int n) const
    {
        return n == 0 ? m_root : n == 1 ? m_root / "src" : m_root / "proj";
    }

    // Full path of `name` in directory n, as the codecs spell it.
    std::string Path(int n, std::string const &name) const
    {
        std::string dir = n == 0 ? m_root.string() + "/" : n == 1 ? m_root.string() + "/a/b/../../src/" : (m_root / "proj").string() + "/";
        return dir + name;
    }

    void Write(int n, std::string const &name, Bytes const &bytes) const { WriteFile(Dir(n) / name, bytes); }

private:
    ScratchDir m_scratch;
    std::filesystem::path m_root;
};

} // namespace qub::test

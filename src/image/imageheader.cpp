#include "image/imageheader.h"

#include <cstdio>
#include <cstring>

#include "image/image.h"
#include "platform.h"

namespace qub
{

namespace
{

// Small reader over a FILE with bounds: every out-of-range read yields
// false instead of garbage.
class Reader
{
public:
    explicit Reader(FILE *f) : m_file(f) {}

    bool Bytes(long pos, unsigned char *out, size_t n)
    {
        return fseek(m_file, pos, SEEK_SET) == 0 && fread(out, 1, n, m_file) == n;
    }

    bool U8(long pos, unsigned &v)
    {
        unsigned char b[1];
        if (!Bytes(pos, b, 1))
            return false;
        v = b[0];
        return true;
    }

    bool U16(long pos, bool big, unsigned &v)
    {
        unsigned char b[2];
        if (!Bytes(pos, b, 2))
            return false;
        v = big ? (b[0] << 8 | b[1]) : (b[1] << 8 | b[0]);
        return true;
    }

    bool U32(long pos, bool big, unsigned long &v)
    {
        unsigned char b[4];
        if (!Bytes(pos, b, 4))
            return false;
        v = big ? ((unsigned long)b[0] << 24 | (unsigned long)b[1] << 16 | (unsigned long)b[2] << 8 | b[3])
                : ((unsigned long)b[3] << 24 | (unsigned long)b[2] << 16 | (unsigned long)b[1] << 8 | b[0]);
        return true;
    }

private:
    FILE *m_file;
};

bool EndsWithTga(char const *path)
{
    size_t n = strlen(path);
    return n >= 4 && path[n - 4] == '.' && (path[n - 3] | 0x20) == 't'
        && (path[n - 2] | 0x20) == 'g' && (path[n - 1] | 0x20) == 'a';
}

// The IHDR chunk comes first: its width and height, big-endian.
void ReadPngSize(Reader &r, ImageHeader &h)
{
    unsigned char type[4];
    unsigned long w, ht;
    if (!r.Bytes(12, type, 4) || memcmp(type, "IHDR", 4) || !r.U32(16, true, w) || !r.U32(20, true, ht))
        return;
    h.width = (long long)w;
    h.height = (long long)ht;
    h.sized = true;
}

void ReadBmpSize(Reader &r, ImageHeader &h)
{
    unsigned long hsize;
    if (!r.U32(14, false, hsize) || hsize < 12)
        return;
    if (hsize == 12)
    {
        unsigned w, ht;
        if (!r.U16(18, false, w) || !r.U16(20, false, ht))
            return;
        h.width = w;
        h.height = ht;
    }
    else
    {
        unsigned long w, ht;
        if (!r.U32(18, false, w) || !r.U32(22, false, ht))
            return;
        h.width = (int32_t)w;
        h.height = (int32_t)ht;
        if (h.width < 0)
            return;
        if (h.height < 0)
            h.height = -h.height;
    }
    h.sized = true;
}

// SDL_image's TGA loader does not check its reads: a file cut short still
// decodes at the full claimed size, the missing pixels whatever its buffers
// held. So the file is measured against the least its header asks for: the
// id field, the colour map when there is one, and the pixels, raw or as
// run-length packets of at most 128 pixels each (a count byte and one
// pixel at best).
void ReadTgaSize(Reader &r, long long filesize, ImageHeader &h)
{
    unsigned idlen, maptype, type, maplen, mapbits, w, ht, bits;
    if (!r.U8(0, idlen) || !r.U8(1, maptype) || !r.U8(2, type) || !r.U16(5, false, maplen)
        || !r.U8(7, mapbits) || !r.U16(12, false, w) || !r.U16(14, false, ht) || !r.U8(16, bits))
        return;
    h.width = w;
    h.height = ht;
    h.sized = true;

    long long pixelbytes = bits ? (bits + 7) / 8 : 1;
    long long pixels = (long long)w * ht;
    long long need = 18 + idlen + (maptype ? (long long)maplen * ((mapbits + 7) / 8) : 0);
    need += (type & 8) ? (pixels + 127) / 128 * (1 + pixelbytes) : pixels * pixelbytes;
    h.truncated = filesize < need;
}

// Reads on from a position in large blocks, for walking the entropy-coded
// data of a JPEG scan byte by byte.
class Scanner
{
public:
    Scanner(FILE *f, long pos) : m_file(f), m_pos(pos) {}

    // The next byte; false at the end of the file.
    bool Next(unsigned &b)
    {
        if (m_at == m_end)
        {
            if (fseek(m_file, m_pos, SEEK_SET) != 0)
                return false;
            m_end = fread(m_buf, 1, sizeof(m_buf), m_file);
            m_at = 0;
            if (!m_end)
                return false;
        }
        b = m_buf[m_at++];
        ++m_pos;
        return true;
    }
    long Pos() const { return m_pos; }

private:
    FILE *m_file;
    long m_pos;
    unsigned char m_buf[8192];
    size_t m_at = 0, m_end = 0;
};

// Skips a scan's entropy-coded data from `pos`: it ends at the first marker
// that is neither a stuffed 0xFF (FF 00) nor a restart (FF D0 to FF D7).
// Returns the position of that marker's 0xFF, or -1 at the end of the file.
long SkipScanData(FILE *f, long pos)
{
    Scanner s(f, pos);
    unsigned b;
    while (s.Next(b))
    {
        if (b != 0xFF)
            continue;
        unsigned m;
        do
            if (!s.Next(m))
                return -1;
        while (m == 0xFF);
        if (m != 0x00 && (m < 0xD0 || m > 0xD7))
            return s.Pos() - 2;
    }
    return -1;
}

// The first start-of-frame marker gives the size; markers are walked by
// their lengths, so a damaged file ends the walk instead of looping. The
// walk goes on through the scans to count them (each start-of-scan header
// is followed by its coded data), until the end-of-image marker, the end of
// the file or one scan more than allowed.
void ReadJpegSize(Reader &r, FILE *f, ImageHeader &h)
{
    long pos = 2;
    for (int markers = 0; markers < 100000; ++markers)
    {
        unsigned b;
        if (!r.U8(pos, b))
            return;
        if (b != 0xFF)
            return;
        // Fill bytes may pad a marker; a long run of them is damage.
        unsigned m;
        int fill = 0;
        do
        {
            if (++fill > 64 || !r.U8(++pos, m))
                return;
        } while (m == 0xFF);
        ++pos;
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7))
            continue; // no length
        if (m == 0xD9)
            return;
        if (m == 0xD8 || (m == 0xDA && !h.sized))
            return; // image data before any frame header
        unsigned len;
        if (!r.U16(pos, true, len) || len < 2)
            return;
        bool sof = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
        if (sof && !h.sized)
        {
            unsigned ht, w;
            if (!r.U16(pos + 3, true, ht) || !r.U16(pos + 5, true, w))
                return;
            h.width = w;
            h.height = ht;
            h.sized = true;
        }
        pos += len;
        if (m == 0xDA)
        {
            if (++h.scans > kMaxJpegScans)
                return;
            // On to the next marker's 0xFF, as the loop expects.
            pos = SkipScanData(f, pos);
            if (pos < 0)
                return;
        }
    }
}

} // namespace

ImageHeader ReadImageHeader(char const *path)
{
    ImageHeader h;
    FILE *f = Platform::OpenDataFile(path, true);
    h.opened = f != nullptr;
    if (!f)
        return h;
    long long size = fseek(f, 0, SEEK_END) == 0 ? (long long)ftell(f) : 0;
    rewind(f);
    Reader r(f);
    unsigned char sig[8] = {};
    size_t got = fread(sig, 1, sizeof(sig), f);

    if (got >= 8 && !memcmp(sig, "\x89PNG\r\n\x1a\n", 8))
    {
        h.kind = ImageFileKind::Png;
        ReadPngSize(r, h);
    }
    else if (got >= 2 && sig[0] == 'B' && sig[1] == 'M')
    {
        h.kind = ImageFileKind::Bmp;
        ReadBmpSize(r, h);
    }
    else if (got >= 3 && sig[0] == 0xFF && sig[1] == 0xD8 && sig[2] == 0xFF)
    {
        h.kind = ImageFileKind::Jpeg;
        ReadJpegSize(r, f, h);
    }
    else if (EndsWithTga(path))
    {
        h.kind = ImageFileKind::Tga;
        ReadTgaSize(r, size, h);
    }
    fclose(f);
    return h;
}

} // namespace qub

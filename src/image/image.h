// Pictures decoded into memory and shared by name. Image::Create asks the
// registered codecs, highest priority first, until one decodes the name;
// the test pattern at priority 0 always does, so Create never fails. An
// image lives until the process ends: Destroy only gives back a use, and a
// later Create of the name returns the same pixels without reading the file.
//
// Knows nothing of GL; the tile set uploads the pixels. Not locked: Create
// and Destroy run on whichever thread is ticking (the ticker never runs both
// passes at once). Codec registration happens before main and never after.
#pragma once

#include <cstdint>
#include <cstdio>

#include "math/vector.h"

namespace qub
{

// The layout of one pixel in memory, bytes in increasing address order.
enum class PixelFormat : int32_t
{
    Unknown = 0, // no pixels
    Rgb8 = 1,
    Rgba8 = 2,
    Rgba8Alt = 3, // treated exactly like Rgba8
    Bgra8 = 4,
    R8 = 5,
};

int BytesPerPixel(PixelFormat format);

// Codecs refuse pictures larger than this on either side, or whose Rgba8
// pixels would take more than kMaxImageBytes (64 MiB, a 4096 x 4096
// picture): a tiny hostile file must not make the program allocate
// gigabytes and stall while it decodes (a 32 KB PNG can claim 16384 x
// 16384, 1 GiB).
constexpr int kMaxImageSide = 16384;
constexpr long long kMaxImageBytes = 64ll << 20;

// Whether a codec may decode a picture of that claimed size; if not, logs
// "error loading <path>: ..." with the reason. Codecs ask before they
// allocate or decode.
bool ImageSizeAllowed(char const *path, long long width, long long height);

// The work is bounded too: a JPEG with more scans than this is refused.
// Real files have a few (a progressive one from a standard encoder about
// ten), while a small hostile one can hold thousands, each a pass of the
// decoder over the whole picture. Codecs ask with the count the header
// reader makes (image/imageheader.h), and the refusal is logged as above.
constexpr int kMaxJpegScans = 100;
bool JpegScansAllowed(char const *path, int scans);

// A decode that is under way stops when the program quits: the SDL_image
// codec reads its file as it decodes and asks `check` (set by the shell;
// null: never) at most every 50 ms, on the thread that decodes. Once it
// says so, reads fail, the decoder ends at once and the codec logs "error
// loading <path>: stopped: the program is quitting". libpng's and GDI+'s
// decodes are bounded by the size limits alone.
using DecodeInterruptFn = bool (*)();
void SetDecodeInterruptCheck(DecodeInterruptFn check);
// For a codec, as it reads: whether to stop. The check is asked when 50 ms
// have passed since `lastlook` (a Platform::Counter value, 0 before the
// first look), which it then updates.
bool DecodeShouldStop(int64_t &lastlook);

// Opens a candidate file of a codec for reading, as a regular file only:
// null when nothing is there (said nothing, as the data directories are
// searched) or when it is no regular file or cannot be read (said why, as
// "error loading <path>: ...").
FILE *OpenImageFile(char const *path);

// Base of the codecs. Rows run from top to bottom and are tightly packed:
// pixel (x, y) is at (y * width + x) * bytes per pixel from GetData().
class ImageData
{
    friend class Image;

public:
    virtual ~ImageData();

    virtual bool Open(char const *name) = 0;
    // Gives the pixels back; safe to call on a codec that holds none.
    virtual bool Close() = 0;
    virtual uint8_t *GetData() = 0;

    ivec2 m_size;
    PixelFormat m_format = PixelFormat::Unknown;
    int32_t m_refcount = 0;
};

// One entry of the loader list. Each codec unit defines one entry at
// namespace scope (constant-initialised) and registers it from a static
// initialiser; registration inserts in decreasing priority, so the order of
// the list does not depend on the order of static initialisation.
struct ImageLoader
{
    using Factory = ImageData *(*)(char const *name);

    Factory m_factory;
    int m_priority;
    ImageLoader *m_next;

    // Inserts before the first entry of lower or equal priority.
    static void Insert(ImageLoader **head, ImageLoader *entry);
    // Into the process-wide list; returns true, for use as an initialiser.
    static bool Register(ImageLoader *entry);
    static ImageLoader *First();
};

// The factory every codec registers: a fresh codec when Open(name)
// succeeded, null otherwise.
template <typename T>
ImageData *OpenImageData(char const *name)
{
    T *data = new T();
    if (data->Open(name))
        return data;
    delete data;
    return nullptr;
}

class Image
{
public:
    // Never null.
    static Image *Create(char const *name);
    // Gives back one use; the image stays cached with its pixels.
    static void Destroy(Image *img);
    // For tests: frees every image and empties the cache, so the next
    // Create of any name decodes its file again. Pointers from earlier
    // Creates are dangling afterwards.
    static void ResetForTest();

    ivec2 GetSize() const { return m_data->m_size; }
    PixelFormat GetFormat() const { return m_data->m_format; }
    // Valid until the process ends.
    uint8_t *GetData() const { return m_data->GetData(); }
    int RefCount() const { return m_data->m_refcount; }

private:
    friend struct ImageCache;
    Image() = default;
    ~Image();

    ImageData *m_data = nullptr;
};

} // namespace qub

#include "image/gdiplusimagedata.h"

#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <gdiplus.h>
#include <objbase.h>

#include "base/array.h"
#include "base/string.h"
#include "image/imageheader.h"
#include "log.h"
#include "platform.h"
#include "system.h"

namespace qub
{

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

static_assert(sizeof(GdiPlusImageData::BitsRecord) == sizeof(BitmapData));
static_assert(offsetof(GdiPlusImageData::BitsRecord, m_stride) == offsetof(BitmapData, Stride));
static_assert(offsetof(GdiPlusImageData::BitsRecord, m_scan0) == offsetof(BitmapData, Scan0));

namespace
{

constinit ImageLoader g_loader = {OpenImageData<GdiPlusImageData>, 100, nullptr};
[[maybe_unused]] bool const g_registered = ImageLoader::Register(&g_loader);

// GDI+'s status for a file it cannot open (a missing one among them), which
// is no news while the data directories are searched.
constexpr Status kNotThere = InvalidParameter;

// The file's bytes in a stream of their own: GDI+ keeps a file it opened
// itself open (and locked) for as long as the bitmap lives, which for a
// cached image is the whole run, and would block on a pipe. Null when the
// file is not there (said nothing) or not readable (said why).
IStream *ReadFile(char const *path)
{
    FILE *f = OpenImageFile(path);
    if (!f)
        return nullptr;
    long long size = fseek(f, 0, SEEK_END) == 0 ? (long long)ftell(f) : -1;
    rewind(f);
    // No picture within the size limits takes more, compressed.
    if (size < 0 || size > kMaxImageBytes)
    {
        Log::Error("error loading %s: %lld bytes is more than an image may take\n", path, size);
        fclose(f);
        return nullptr;
    }
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (SIZE_T)(size ? size : 1));
    void *bytes = block ? GlobalLock(block) : nullptr;
    bool read = bytes && fread(bytes, 1, (size_t)size, f) == (size_t)size;
    if (bytes)
        GlobalUnlock(block);
    fclose(f);
    IStream *stream = nullptr;
    if (!read || CreateStreamOnHGlobal(block, TRUE, &stream) != S_OK)
    {
        Log::Error("error loading %s: could not read it\n", path);
        if (block)
            GlobalFree(block);
        return nullptr;
    }
    return stream;
}

int RealStartup()
{
    GdiplusStartupInput input; // version 1, no callbacks
    ULONG_PTR token;
    return (int)GdiplusStartup(&token, &input, nullptr);
}

int RealFromBytes(void *stream, void **bitmap)
{
    return (int)GdipCreateBitmapFromStream((IStream *)stream, (GpBitmap **)bitmap);
}

int RealLock(void *bitmap, int width, int height, GdiPlusImageData::BitsRecord *bits)
{
    GpRect rect(0, 0, width, height);
    return (int)GdipBitmapLockBits((GpBitmap *)bitmap, &rect, ImageLockModeRead, PixelFormat32bppARGB,
                                   (BitmapData *)(void *)bits);
}

constinit GdiPlusImageData::Calls g_calls = {RealStartup, RealFromBytes, RealLock};

} // namespace

GdiPlusImageData::Calls GdiPlusImageData::SetCalls(Calls const &calls)
{
    Calls old = g_calls;
    g_calls.m_startup = calls.m_startup ? calls.m_startup : RealStartup;
    g_calls.m_frombytes = calls.m_frombytes ? calls.m_frombytes : RealFromBytes;
    g_calls.m_lock = calls.m_lock ? calls.m_lock : RealLock;
    return old;
}

GdiPlusImageData::~GdiPlusImageData() { Close(); }

bool GdiPlusImageData::Open(char const *name)
{
    Close();
    int s = g_calls.m_startup();
    if (s != Ok)
    {
        Log::Error("error %d while initialising GDI+\n", s);
        return false;
    }

    GpBitmap *bitmap = nullptr;
    IStream *stream = nullptr;
    String where;
    Array<String> paths = System::GetPathList(name);
    for (String const &path : paths)
    {
        // The claimed size first: GDI+ may decode the whole picture as it
        // opens it.
        ImageHeader header = ReadImageHeader(path.C());
        if (header.sized && !ImageSizeAllowed(path.C(), header.width, header.height))
            continue;
        if (header.kind == ImageFileKind::Jpeg && !JpegScansAllowed(path.C(), header.scans))
            continue;
        stream = ReadFile(path.C());
        if (!stream)
            continue;
        s = g_calls.m_frombytes(stream, (void **)&bitmap);
        if (s == Ok)
        {
            where = path;
            break;
        }
        if (s != kNotThere)
            Log::Error("error %d loading %s\n", s, path.C());
        if (bitmap)
            GdipDisposeImage(bitmap);
        bitmap = nullptr;
        stream->Release();
        stream = nullptr;
    }
    if (!bitmap)
    {
        Log::Error("could not load %s\n", name);
        return false;
    }
    m_stream = stream;

    UINT width = 0, height = 0;
    GdipGetImageWidth(bitmap, &width);
    GdipGetImageHeight(bitmap, &height);
    // Checked before the lock, which decodes every pixel.
    m_bitmap = bitmap;
    if (!ImageSizeAllowed(where.C(), width, height))
    {
        Close();
        return false;
    }
    m_size = ivec2((int)width, (int)height);
    m_format = PixelFormat::Rgba8;

    if (g_calls.m_lock(bitmap, (int)width, (int)height, &m_bdata) != Ok)
    {
        Log::Error("could not lock bits in %s\n", name);
        Close();
        return false;
    }
    m_locked = true;
    if (m_bdata.m_stride != (int32_t)width * 4)
    {
        Log::Error("could not lock bits in %s\n", name);
        Close();
        return false;
    }

    // B, G, R, A to R, G, B, A.
    uint8_t *p = (uint8_t *)m_bdata.m_scan0;
    for (size_t i = 0, n = (size_t)width * height; i < n; ++i, p += 4)
    {
        uint8_t b = p[0];
        p[0] = p[2];
        p[2] = b;
    }
    return true;
}

bool GdiPlusImageData::Close()
{
    if (m_bitmap)
    {
        if (m_locked)
            GdipBitmapUnlockBits((GpBitmap *)m_bitmap, (BitmapData *)(void *)&m_bdata);
        GdipDisposeImage((GpBitmap *)m_bitmap);
    }
    if (m_stream)
        ((IStream *)m_stream)->Release();
    m_stream = nullptr;
    m_bitmap = nullptr;
    m_locked = false;
    m_bdata = {};
    return true;
}

uint8_t *GdiPlusImageData::GetData() { return m_locked ? (uint8_t *)m_bdata.m_scan0 : nullptr; }

} // namespace qub

#include "image/gdiplusimagedata.h"

#include <windows.h>

#include <cstddef>
#include <cstdio>
#include <gdiplus.h>

#include "base/array.h"
#include "base/string.h"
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

// The wide path GDI+ wants; our paths are UTF-8, as the executable's own is.
bool Widen(char const *path, Array<wchar_t> &wide)
{
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
    if (n <= 0)
        return false;
    wide.Resize(n + 1);
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide.Data(), n) > 0;
}

// Refuses what is not a regular file before GDI+ opens it: GDI+ would block
// on a pipe as fopen does.
bool IsRegularFile(char const *path)
{
    Platform::OpenError why;
    FILE *f = Platform::OpenDataFile(path, true, &why);
    if (f)
    {
        fclose(f);
        return true;
    }
    if (why == Platform::OpenError::NotRegular)
        Log::Error("error loading %s: not a regular file\n", path);
    return false;
}

} // namespace

GdiPlusImageData::~GdiPlusImageData() { Close(); }

bool GdiPlusImageData::Open(char const *name)
{
    Close();
    GdiplusStartupInput input; // version 1, no callbacks
    ULONG_PTR token;
    Status s = GdiplusStartup(&token, &input, nullptr);
    if (s != Ok)
    {
        Log::Error("error %d while initialising GDI+\n", (int)s);
        return false;
    }

    GpBitmap *bitmap = nullptr;
    Array<String> paths = System::GetPathList(name);
    for (String const &path : paths)
    {
        if (!IsRegularFile(path.C()))
            continue;
        Array<wchar_t> wide;
        if (!Widen(path.C(), wide))
        {
            Log::Error("invalid image name %s\n", path.C());
            continue;
        }
        s = GdipCreateBitmapFromFile(wide.Data(), &bitmap);
        if (s == Ok)
            break;
        if (s != kNotThere)
            Log::Error("error %d loading %s\n", (int)s, path.C());
        if (bitmap)
            GdipDisposeImage(bitmap);
        bitmap = nullptr;
    }
    if (!bitmap)
    {
        Log::Error("could not load %s\n", name);
        return false;
    }

    UINT width = 0, height = 0;
    GdipGetImageWidth(bitmap, &width);
    GdipGetImageHeight(bitmap, &height);
    // Checked before the lock, which decodes every pixel.
    if (!ImageSizeAllowed(name, width, height))
    {
        GdipDisposeImage(bitmap);
        return false;
    }
    m_size = ivec2((int)width, (int)height);
    m_format = PixelFormat::Rgba8;

    GpRect rect(0, 0, (INT)width, (INT)height);
    if (GdipBitmapLockBits(bitmap, &rect, ImageLockModeRead, PixelFormat32bppARGB,
                           (BitmapData *)(void *)&m_bdata) != Ok
        || m_bdata.m_stride != (int32_t)width * 4)
    {
        Log::Error("could not lock bits in %s\n", name);
        GdipDisposeImage(bitmap);
        m_bdata = {};
        return false;
    }
    m_bitmap = bitmap;
    m_locked = true;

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
    m_bitmap = nullptr;
    m_locked = false;
    m_bdata = {};
    return true;
}

uint8_t *GdiPlusImageData::GetData() { return m_locked ? (uint8_t *)m_bdata.m_scan0 : nullptr; }

} // namespace qub

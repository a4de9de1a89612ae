// The file codec of highest priority (100) on Windows: whatever GDI+
// decodes (PNG, JPEG, BMP, GIF, TIFF...), locked as 32-bit ARGB and turned
// into Rgba8 in place. GDI+ is started by every Open and never shut down.
//
// The file is read through the engine's data-file opener into memory and
// decoded from there, so GDI+ neither locks it for the run nor blocks on a
// pipe. Besides GDI+'s own statuses, a file that is not a regular file logs
// "error loading <path>: not a regular file", and a picture beyond the
// size limits (ImageSizeAllowed) is refused before its pixels are decoded.
//
// Used through Image::Create, on whichever thread is ticking; an instance
// is never shared between threads.
#pragma once

#include <cstdint>

#include "image/image.h"

namespace qub
{

class GdiPlusImageData : public ImageData
{
public:
    ~GdiPlusImageData() override;

    bool Open(char const *name) override;
    bool Close() override;
    uint8_t *GetData() override;

    // GDI+'s bitmap (a GpBitmap), null while closed, and the stream of the
    // file's bytes it decodes from (an IStream).
    void *m_bitmap = nullptr;
    void *m_stream = nullptr;
    // GDI+'s bitmap-data record, filled by the lock: width, height, stride,
    // pixel format, the first row, a reserved word.
    struct BitsRecord
    {
        uint32_t m_width;
        uint32_t m_height;
        int32_t m_stride;
        int32_t m_format;
        void *m_scan0;
        uintptr_t m_reserved;
    } m_bdata = {};
    bool m_locked = false;

    // The GDI+ calls that can fail, each returning GDI+'s status (0 = Ok):
    // start-up, a bitmap from a stream (an IStream, a GpBitmap out), and the
    // lock of the whole bitmap as 32-bit ARGB. Tests replace them to see
    // each failure; null entries restore the real ones.
    struct Calls
    {
        int (*m_startup)();
        int (*m_frombytes)(void *stream, void **bitmap);
        int (*m_lock)(void *bitmap, int width, int height, BitsRecord *bits);
    };
    // Returns the calls in use before. Not while an Open runs.
    static Calls SetCalls(Calls const &calls);
};

} // namespace qub

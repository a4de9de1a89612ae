/*
 * Copies the back buffer into a packed RGBA image, flipping its rows, and encodes such images as
 * PNG through libpng. Read needs a current GL context, while the encoding works on plain memory
 * and reports failure through its return value.
 */
#include "gpu/framecapture.h"

#include <cstdio>
#include <cstring>
#include <png.h>

#include "base/assert.h"
#include "gpu/gl.h"
#include "log.h"

namespace qub
{

FrameCapture FrameCapture::Read(ivec2 size)
{
    QUB_ASSERT(size.x >= 0 && size.y >= 0);
    FrameCapture frame;
    frame.m_size = size;
    int row = size.x * 4;
    frame.m_pixels.Resize(row * size.y);
    // An empty frame is returned without touching GL; WritePng refuses it later.
    if (!row || !size.y)
        return frame;

    Array<uint8_t> bottomup;
    bottomup.Resize(row * size.y);
    // Rows must be exactly size.x * 4 bytes apart for the copy below. With an alignment of 8, a
    // row 3 pixels wide would take 16 bytes instead of 12.
    QUB_GL(PixelStorei, GL_PACK_ALIGNMENT, 1);
    QUB_GL(ReadBuffer, GL_BACK);
    QUB_GL(ReadPixels, 0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, bottomup.Data());

    // GL counts rows from the bottom.
    for (int y = 0; y < size.y; ++y)
        memcpy(frame.m_pixels.Data() + y * row, bottomup.Data() + (size.y - 1 - y) * row, (size_t)row);
    return frame;
}

uint8_t const *FrameCapture::Pixel(int x, int y) const
{
    QUB_ASSERT(x >= 0 && x < m_size.x && y >= 0 && y < m_size.y);
    // In an image 10 wide, pixel (1, 2) starts at byte (2 * 10 + 1) * 4 = 84.
    return m_pixels.Data() + (y * m_size.x + x) * 4;
}

namespace
{

// libpng reports errors by longjmp; nothing with a destructor lives in here.
bool Encode(FILE *file, uint8_t const *pixels, int width, int height)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    // An error in the libpng calls below returns to this setjmp with a nonzero value, so one
    // branch cleans up after both a missing info struct and a failed write. png and info are not
    // changed after setjmp, so they still hold their values after the jump.
    if (!info || setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The offset is computed in size_t, so large images do not overflow int here.
    for (int y = 0; y < height; ++y)
        png_write_row(png, pixels + (size_t)y * (size_t)width * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool FrameCapture::WritePng(char const *path) const { return WritePng(path, m_pixels.Data(), m_size); }

bool FrameCapture::WritePng(char const *path, uint8_t const *rgba, ivec2 size)
{
    if (!size.x || !size.y)
    {
        Log::Error("cannot write empty frame to %s\n", path);
        return false;
    }
    FILE *file = fopen(path, "wb");
    if (!file)
    {
        Log::Error("cannot open %s for writing\n", path);
        return false;
    }
    bool ok = Encode(file, rgba, size.x, size.y);
    // Closing flushes what is still buffered, so a full disk may show only now. It also runs after
    // a failed encode, so the stream is released either way.
    if (fclose(file) != 0)
        ok = false;
    if (!ok)
        Log::Error("cannot write PNG %s\n", path);
    return ok;
}

} // namespace qub

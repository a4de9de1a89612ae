/*
 * Reads the back buffer in one call into a scratch array, then copies it row by row in reverse
 * order, so that the kept pixels start at the top left.
 */
#include "gpu/framecapture.h"

#include <cstring>

#include "base/assert.h"
#include "gpu/gl.h"

namespace qub
{

FrameCapture FrameCapture::Read(ivec2 size)
{
    QUB_ASSERT(size.x >= 0 && size.y >= 0);
    FrameCapture frame;
    frame.m_size = size;
    int row = size.x * 4;
    frame.m_pixels.Resize(row * size.y);
    // An empty rectangle makes no GL call.
    if (!row || !size.y)
        return frame;

    Array<uint8_t> bottomup;
    bottomup.Resize(row * size.y);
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
    // In a frame 10 pixels wide, pixel (3, 2) starts at byte (2 * 10 + 3) * 4 = 92.
    return m_pixels.Data() + (y * m_size.x + x) * 4;
}

} // namespace qub

// Reads the back buffer of the frame being drawn into RGBA pixels, top row
// first. For tests that look at frames and for screenshots of a headless
// run; not meant for every frame (it stalls the pipeline). Writing them to
// a file is the image layer's (image/pngwriter.h): GL knows no image file.
//
// Threads: Read on the main thread, after the draw pass and before the
// buffers are swapped. The pixel accessors anywhere.
#pragma once

#include <cstdint>

#include "base/array.h"
#include "math/vector.h"

namespace qub
{

class FrameCapture
{
public:
    FrameCapture() = default;

    // The rectangle (0, 0)-size of the back buffer.
    static FrameCapture Read(ivec2 size);

    ivec2 GetSize() const { return m_size; }
    // Four bytes r, g, b, a; y counts from the top row.
    uint8_t const *Pixel(int x, int y) const;
    uint8_t const *Data() const { return m_pixels.Data(); }

private:
    ivec2 m_size;
    Array<uint8_t> m_pixels;
};

} // namespace qub

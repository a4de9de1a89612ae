// The codec of last resort (priority 0): ignores the name and always yields
// a 256 x 256 Rgba8 test pattern, so a missing picture still draws as
// something recognisable. A red one-pixel checkerboard over a green (x) and
// blue (y) gradient, with alpha alternating in 16 x 16 squares. Used
// through Image::Create, on whichever thread is ticking.
#pragma once

#include "image/image.h"

namespace qub
{

class DummyImageData : public ImageData
{
public:
    ~DummyImageData() override;

    bool Open(char const *name) override;
    bool Close() override;
    uint8_t *GetData() override { return m_pixels; }

    uint8_t *m_pixels = nullptr;
};

} // namespace qub

/*
 * Registers a codec that computes its picture instead of reading one, so it ends the search when
 * earlier codecs fail.
 */
#include "image/dummyimagedata.h"

namespace qub
{

namespace
{

constinit ImageLoader g_loader = {OpenImageData<DummyImageData>, 0, nullptr};
[[maybe_unused]] bool const g_registered = ImageLoader::Register(&g_loader);

} // namespace

DummyImageData::~DummyImageData() { Close(); }

bool DummyImageData::Open(char const *)
{
    // Frees an earlier picture, which a second Open would otherwise leak.
    Close();
    m_size = ivec2(256, 256);
    m_format = PixelFormat::Rgba8;
    m_pixels = new uint8_t[256 * 256 * 4];
    uint8_t *p = m_pixels;
    // Pixel (17, 2) becomes 255, 17, 2, 255.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
        {
            *p++ = ((x ^ y) & 1) ? 255 : 0;
            *p++ = (uint8_t)x;
            *p++ = (uint8_t)y;
            *p++ = (((x >> 4) ^ (y >> 4)) & 1) ? 255 : 0;
        }
    return true;
}

bool DummyImageData::Close()
{
    delete[] m_pixels;
    m_pixels = nullptr;
    return true;
}

} // namespace qub

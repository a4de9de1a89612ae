#include "texture.h"

#include "base/array.h"
#include "gpu/gl.h"
#include "gpu/gpurelease.h"

namespace qub
{

namespace
{

// Indexed by the PixelFormat code. GL_UNSIGNED_INT_8_8_8_8_REV reads the
// four bytes in memory order on a little-endian machine.
TextureFormat const kSizedFormats[] = {
    {0, 0, 0, 0, false},
    {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, 3, false},
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8_REV, 4, false},
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8_REV, 4, false},
    {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4, false},
    {GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, false},
};

// OpenGL ES 2 / WebGL 1: the internal format is the format, bytes are read
// in memory order.
TextureFormat const kUnsizedFormats[] = {
    {0, 0, 0, 0, false},
    {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 3, false},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 4, false},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 4, false},
    {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 4, true},
    {GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 1, false},
};

bool PowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

} // namespace

TextureFormat TextureFormat::Of(PixelFormat format, Gl::Features const &features)
{
    int code = (int)format;
    code = code < 0 ? 0 : code > 5 ? 5 : code;
    return features.m_sizedtextures ? kSizedFormats[code] : kUnsizedFormats[code];
}

Texture::Texture(ivec2 size, PixelFormat format)
  : m_size(size), m_format(format), m_upload(TextureFormat::Of(format))
{
    QUB_GL(GenTextures, 1, &m_name);
    QUB_GL(BindTexture, GL_TEXTURE_2D, m_name);
    QUB_GL(TexParameteri, GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    QUB_GL(TexParameteri, GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    if (!Gl::GetFeatures().m_npotrepeat && !(PowerOfTwo(size.x) && PowerOfTwo(size.y)))
    {
        QUB_GL(TexParameteri, GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        QUB_GL(TexParameteri, GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
}

Texture::~Texture() { GpuRelease::Texture(m_name); }

void Texture::Upload(void const *pixels)
{
    Array<unsigned char> swapped;
    if (m_upload.m_swapredblue && pixels)
    {
        int count = m_size.x * m_size.y * 4;
        swapped.Resize(count);
        unsigned char const *from = static_cast<unsigned char const *>(pixels);
        unsigned char *to = swapped.Data();
        for (int i = 0; i < count; i += 4)
        {
            to[i] = from[i + 2];
            to[i + 1] = from[i + 1];
            to[i + 2] = from[i];
            to[i + 3] = from[i + 3];
        }
        pixels = to;
    }

    // GL pads rows to 4 bytes by default; rows of 1- and 2-pixel-wide
    // textures of 1 or 3 bytes a pixel are shorter, and GL would read past
    // the end of the block.
    bool packed = (m_size.x * m_upload.m_bytes) % 4 != 0;
    if (packed)
        QUB_GL(PixelStorei, GL_UNPACK_ALIGNMENT, 1);
    QUB_GL(TexImage2D, GL_TEXTURE_2D, 0, m_upload.m_internal, m_size.x, m_size.y, 0,
           m_upload.m_format, m_upload.m_type, pixels);
    if (packed)
        QUB_GL(PixelStorei, GL_UNPACK_ALIGNMENT, 4);
}

void Texture::Bind() const { QUB_GL(BindTexture, GL_TEXTURE_2D, m_name); }

} // namespace qub

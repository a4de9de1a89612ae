// A GL texture object made from an image's pixel format: the name, the size
// and the upload formats that go with the format. The tile set owns one per
// image and fills it once, in its first draw tick.
//
// Does not know images or tiles, and keeps no pixels.
//
// Threads: construction, Upload and Bind on the main thread (they call GL).
// The destructor may run on the game thread: the name then goes to
// GpuRelease and is deleted in the next draw pass.
#pragma once

#include <GL/glew.h>

#include "gpu/glfeatures.h"
#include "image/image.h"
#include "math/vector.h"

namespace qub
{

// How pixels of one format go to GL.
struct TextureFormat
{
    GLint m_internal;
    GLenum m_format;
    GLenum m_type;
    int m_bytes;
    // Red and blue change places in a copy before the upload.
    bool m_swapredblue;

    // A code outside Unknown..R8 is clamped into that range. The table is
    // the platform's (gpu/glfeatures.h) unless a test names other features.
    static TextureFormat Of(PixelFormat format, Gl::Features const &features = Gl::GetFeatures());
};

class Texture
{
public:
    // Creates the texture with nearest filtering and leaves it bound. No
    // mipmaps, and no wrap mode unless the platform's textures need one
    // for their size (they then clamp).
    Texture(ivec2 size, PixelFormat format);
    ~Texture();

    Texture(Texture const &) = delete;
    Texture &operator=(Texture const &) = delete;

    // Level 0 from size.x * size.y tightly packed pixels of the format, into
    // the texture bound last (the constructor leaves this one bound).
    void Upload(void const *pixels);
    void Bind() const;

    ivec2 GetSize() const { return m_size; }
    PixelFormat GetFormat() const { return m_format; }
    GLuint GetName() const { return m_name; }
    TextureFormat const &GetUploadFormat() const { return m_upload; }

private:
    ivec2 m_size;
    PixelFormat m_format;
    GLuint m_name = 0;
    TextureFormat m_upload;
};

} // namespace qub

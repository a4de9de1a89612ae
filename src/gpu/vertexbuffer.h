// A block of vertex bytes kept both in memory and in a GL buffer object:
// callers fill the memory through Lock with plain writes, and Unlock uploads
// it whole in one call.
//
// Threads: construction, Lock/Unlock and drawing on the main thread. The
// destructor may run anywhere: on the game thread the buffer object goes to
// GpuRelease and is deleted in the next draw pass.
#pragma once

#include <cstdint>

#include <GL/glew.h>

namespace qub
{

class VertexBuffer
{
public:
    // A size of 0 allocates nothing, in memory or in GL.
    explicit VertexBuffer(int size);
    ~VertexBuffer();

    VertexBuffer(VertexBuffer const &) = delete;
    VertexBuffer &operator=(VertexBuffer const &) = delete;

    // The memory copy (contents undefined until written); null for size 0.
    uint8_t *Lock();
    // Uploads the memory copy for static drawing.
    void Unlock();
    // Uploads the first `bytes` of the memory copy for drawing this frame
    // only: a buffer written again every frame, kept instead of remade.
    void Stream(int bytes);

    int GetSize() const { return m_size; }
    GLuint GetVbo() const { return m_vbo; }

private:
    int m_size;
    GLuint m_vbo = 0;
    uint8_t *m_memory = nullptr;
};

} // namespace qub

// How runs of four vertices become quads. The corners of a quad go round
// it (0, 1, 2, 3). Where the GL has GL_QUADS (Gl::Features::m_quads) they
// are drawn as such and no index buffer is needed: llvmpipe then fills an
// axis-aligned quad as one rectangle, much faster than as two triangles.
// Elsewhere this is the index buffer that makes quad i the triangles
// (4i, 4i+1, 4i+2) and (4i, 4i+2, 4i+3), both wound as the quad; made once
// and grown when a frame needs more quads. Either way, drawing N quads
// uploads 4 vertices each instead of 6.
//
// Threads: main thread only. The destructor may run anywhere (the buffer
// object goes to GpuRelease).
#pragma once

#include <GL/glew.h>

namespace qub
{

class QuadIndices
{
public:
    // native: draw GL_QUADS, with no index buffer. The default is what the
    // platform's GL has.
    explicit QuadIndices(bool native);
    QuadIndices();
    ~QuadIndices();

    QuadIndices(QuadIndices const &) = delete;
    QuadIndices &operator=(QuadIndices const &) = delete;

    bool Native() const { return m_native; }

    // Binds the index buffer with room for at least `quads` quads; nothing
    // when native.
    void Bind(int quads);
    // Unbinds the index buffer; nothing when native.
    void Unbind() const;

    int Capacity() const { return m_quads; }

private:
    bool m_native;
    GLuint m_ibo = 0;
    int m_quads = 0;
};

} // namespace qub

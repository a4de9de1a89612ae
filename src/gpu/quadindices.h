// The index buffer that turns runs of four vertices into quads: quad i is
// the triangles (4i, 4i+1, 4i+2) and (4i+2, 4i+1, 4i+3), the two a six-vertex
// tile lists in the same order and winding. Made once and grown when a
// frame needs more quads, so drawing N quads uploads 4 vertices each
// instead of 6.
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
    QuadIndices() = default;
    ~QuadIndices();

    QuadIndices(QuadIndices const &) = delete;
    QuadIndices &operator=(QuadIndices const &) = delete;

    // Binds the buffer with room for at least `quads` quads.
    void Bind(int quads);
    static void Unbind();

    int Capacity() const { return m_quads; }

private:
    GLuint m_ibo = 0;
    int m_quads = 0;
};

} // namespace qub

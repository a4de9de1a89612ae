/*
 * Keeps one index buffer that turns runs of four vertices into triangle pairs, or does nothing
 * when quads are native. Bind creates the buffer on first use, binds it and refills it when more
 * quads are asked for than it holds; Unbind follows the draw.
 */
#include "gpu/quadindices.h"

#include "base/array.h"
#include "base/assert.h"
#include "gpu/gl.h"
#include "gpu/glfeatures.h"
#include "gpu/gpurelease.h"

namespace qub
{

QuadIndices::QuadIndices(bool native) : m_native(native) {}

QuadIndices::QuadIndices() : QuadIndices(Gl::GetFeatures().m_quads) {}

QuadIndices::~QuadIndices()
{
    if (m_ibo)
        GpuRelease::Buffer(m_ibo);
}

void QuadIndices::Bind(int quads)
{
    QUB_ASSERT(quads >= 0);
    if (m_native)
        return;
    if (!m_ibo)
        QUB_GL(GenBuffers, 1, &m_ibo);
    // Bound before the size check, since both the caller's draw and the upload below use the bound
    // buffer.
    QUB_GL(BindBuffer, GL_ELEMENT_ARRAY_BUFFER, m_ibo);
    if (quads <= m_quads)
        return;

    // Doubling keeps a growing scene to a few uploads in all.
    int room = m_quads ? m_quads : 1024;
    // From an empty buffer, 3000 quads go 1024, 2048, 4096, which makes 24576 indices.
    while (room < quads)
        room *= 2;
    Array<GLuint> indices;
    indices.Resize(room * 6);
    for (int q = 0; q < room; ++q)
    {
        // Quad 2 starts at vertex 8 and becomes 8, 9, 10 and 8, 10, 11.
        GLuint v = (GLuint)q * 4;
        GLuint const quad[6] = {v, v + 1, v + 2, v, v + 2, v + 3};
        for (int k = 0; k < 6; ++k)
            indices[q * 6 + k] = quad[k];
    }
    QUB_GL(BufferData, GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)indices.Count() * (GLsizeiptr)sizeof(GLuint),
           &indices[0], GL_STATIC_DRAW);
    m_quads = room;
}

void QuadIndices::Unbind() const
{
    // While an index buffer is bound, glDrawElements takes its pointer argument as an offset into
    // it.
    if (!m_native)
        QUB_GL(BindBuffer, GL_ELEMENT_ARRAY_BUFFER, 0);
}

} // namespace qub

/*
 * Keeps a heap block for writing and a GL buffer object that receives it in one upload; size 0
 * creates neither, so the uploads and the destructor return early.
 */
#include "gpu/vertexbuffer.h"

#include "base/assert.h"
#include "gpu/gl.h"
#include "gpu/gpurelease.h"

namespace qub
{

VertexBuffer::VertexBuffer(int size) : m_size(size)
{
    QUB_ASSERT(size >= 0);
    if (!m_size)
        return;
    QUB_GL(GenBuffers, 1, &m_vbo);
    m_memory = new uint8_t[m_size];
}

VertexBuffer::~VertexBuffer()
{
    if (!m_size)
        return;
    GpuRelease::Buffer(m_vbo);
    delete[] m_memory;
}

uint8_t *VertexBuffer::Lock() { return m_memory; }

void VertexBuffer::Unlock()
{
    if (!m_size)
        return;
    QUB_GL(BindBuffer, GL_ARRAY_BUFFER, m_vbo);
    QUB_GL(BufferData, GL_ARRAY_BUFFER, m_size, m_memory, GL_STATIC_DRAW);
    QUB_GL(BindBuffer, GL_ARRAY_BUFFER, 0);
}

void VertexBuffer::Stream(int bytes)
{
    QUB_ASSERT(bytes >= 0 && bytes <= m_size);
    if (!bytes)
        return;
    QUB_GL(BindBuffer, GL_ARRAY_BUFFER, m_vbo);
    // BufferData replaces the whole store, so afterwards the buffer object holds just these bytes
    // and a draw must not reach past them.
    QUB_GL(BufferData, GL_ARRAY_BUFFER, bytes, m_memory, GL_STREAM_DRAW);
    QUB_GL(BindBuffer, GL_ARRAY_BUFFER, 0);
}

} // namespace qub

// An entity holding a vertex buffer, so that the buffer dies where entities
// do: in a game tick, where no GL call may be made.
#pragma once

#include "entity.h"
#include "gpu/vertexbuffer.h"

namespace qub::test
{

class HoldsBuffer : public Entity
{
public:
    HoldsBuffer() : m_buffer(new VertexBuffer(64)) { m_buffer->Unlock(); }
    ~HoldsBuffer() override { delete m_buffer; }
    VertexBuffer *m_buffer;
};

} // namespace qub::test

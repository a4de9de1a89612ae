/*
 * Builds the quad in two steps: the corners go into a plain array first, and MakeEffectQuad later
 * copies that array into a new vertex buffer.
 */
#include "effectquad.h"

#include <cstring>

using namespace qub;

static_assert(sizeof(vec2) == 8, "the quad goes to GL as pairs of floats");

void EffectQuadCorners(Array<vec2> &vertices)
{
    static vec2 const corners[] = {
        vec2(-1, 1), vec2(-1, -1), vec2(1, -1), vec2(-1, 1), vec2(1, -1), vec2(1, 1),
    };
    for (vec2 const &c : corners)
        vertices.Push(c);
}

void MakeEffectQuad(Array<vec2> const &vertices, VertexDeclaration *&vdecl, VertexBuffer *&buffer)
{
    vdecl = new VertexDeclaration(VertexStream{{VertexType::Vec2, VertexUsage::Position}});
    // Six corners of 8 bytes make 48.
    int bytes = vertices.Count() * (int)sizeof(vec2);
    buffer = new VertexBuffer(bytes);
    memcpy(buffer->Lock(), vertices.Data(), (size_t)bytes);
    buffer->Unlock();
}

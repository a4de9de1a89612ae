/*
 * Builds a six-corner quad on the CPU and turns it into GPU objects on the first draw tick,
 * because the constructor may run on the game thread, where no GL work belongs. Each draw tick
 * then advances the clock and calls the derived class's Draw, which comes back through DrawQuad to
 * bind the program, set both uniforms and draw.
 */
#include "screeneffect.h"

#include <cstring>

using namespace qub;

static_assert(sizeof(vec2) == 8, "the quad goes to GL as pairs of floats");

ScreenEffect::ScreenEffect(char const *source, char const *offset_uniform)
  : m_source(source), m_offset_name(offset_uniform)
{
    static vec2 const corners[] = {
        vec2(-1, 1), vec2(-1, -1), vec2(1, -1), vec2(-1, 1), vec2(1, -1), vec2(1, 1),
    };
    for (vec2 const &c : corners)
        m_vertices.Push(c);
}

ScreenEffect::~ScreenEffect()
{
    delete m_vdecl;
    delete m_buffer;
}

void ScreenEffect::TickDraw(float seconds)
{
    WorldEntity::TickDraw(seconds);
    m_time += seconds;

    if (!m_ready)
    {
        m_shader = Shader::Create(m_source);
        m_coord = m_shader->GetAttribLocation(VertexUsage::Position, 0);
        m_uni_time = m_shader->GetUniformLocation("u_time");
        m_uni_offset = m_shader->GetUniformLocation(m_offset_name);
        m_vdecl = new VertexDeclaration(VertexStream{{VertexType::Vec2, VertexUsage::Position}});
        int bytes = m_vertices.Count() * (int)sizeof(vec2);
        m_buffer = new VertexBuffer(bytes);
        memcpy(m_buffer->Lock(), m_vertices.Data(), (size_t)bytes);
        m_buffer->Unlock();
        m_ready = true;
    }

    Draw();
}

void ScreenEffect::DrawQuad(vec2 offset)
{
    m_shader->Bind();
    m_shader->SetUniform(m_uni_time, m_time);
    m_shader->SetUniform(m_uni_offset, offset);
    m_vdecl->SetStream(m_buffer, m_coord);
    // The count is in triangles, not vertices: 2 triangles use up the 6 corners.
    m_vdecl->Draw(PrimitiveType::Triangles, 2);
    m_vdecl->Unbind();
}

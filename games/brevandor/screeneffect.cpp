#include "screeneffect.h"

#include <cstring>

#include "gameview.h"

using namespace qub;

static_assert(sizeof(vec2) == 8, "the quad goes to GL as pairs of floats");

ScreenEffect::ScreenEffect(char const *source, GameView const *game) : m_game(game), m_source(source)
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
        FindUniforms(m_shader);
        m_vdecl = new VertexDeclaration(VertexStream{{VertexType::Vec2, VertexUsage::Position}});
        int bytes = m_vertices.Count() * (int)sizeof(vec2);
        m_buffer = new VertexBuffer(bytes);
        memcpy(m_buffer->Lock(), m_vertices.Data(), (size_t)bytes);
        m_buffer->Unlock();
        m_ready = true;
    }

    Draw();
}

vec2 ScreenEffect::CameraOffset() const { return m_game ? m_game->m_camera.xy() : vec2(0.0f, 0.0f); }

void ScreenEffect::DrawQuad(ShaderUniform offset_uniform, vec2 offset)
{
    m_shader->Bind();
    m_shader->SetUniform(m_uni_time, m_time);
    m_shader->SetUniform(offset_uniform, offset);
    m_vdecl->SetStream(m_buffer, m_coord);
    m_vdecl->Draw(PrimitiveType::Triangles, 2);
    m_vdecl->Unbind();
}

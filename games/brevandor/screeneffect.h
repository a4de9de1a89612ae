// ScreenEffect: what the two full-screen shader effects (Starfield,
// Explosion) share. Each is a quad over the whole of clip space, drawn
// directly in its draw tick (under the sprites the scene draws after the
// group) with a program built from a source literal; the program reads the
// effect's clock from "u_time" and one vec2 offset uniform. The derived
// class gives the source and the uniform's name, and draws with DrawQuad.
//
// Threads: constructed and destroyed on the game thread (or during start-up);
// all GPU work in TickDraw on the main thread. The destructor makes no GL
// call: the vertex buffer hands its GL name to the main thread. m_time is
// written in draw ticks and may be read in game ticks, which never overlap.
#pragma once

#include "base/array.h"
#include "gpu/shader.h"
#include "gpu/vertexbuffer.h"
#include "gpu/vertexdeclaration.h"
#include "math/vector.h"
#include "worldentity.h"

class ScreenEffect : public qub::WorldEntity
{
public:
    ~ScreenEffect() override;

    // The base bookkeeping, the clock, the GPU objects on the first draw
    // tick, then Draw.
    void TickDraw(float seconds) final;

    // Seconds since creation, advanced by the draw ticks.
    float m_time = 0.0f;

protected:
    // Both literals outlive the effect. `source` holds the [vert.glsl] and
    // [frag.glsl] sections; both stages name the position "in_Position".
    ScreenEffect(char const *source, char const *offset_uniform);

    // This draw tick's drawing, after the clock has moved on.
    virtual void Draw() = 0;

    // Binds the program, sets "u_time" to the clock and the offset uniform
    // to `offset`, and draws the quad.
    void DrawQuad(qub::vec2 offset);

    // The x and y of the owning game's camera offset, which stays zero from
    // a game's start to its end. It is not read through the game: an effect
    // may still draw after its game is deleted, and one made without a game
    // has none.
    static qub::vec2 CameraOffset() { return qub::vec2(0.0f, 0.0f); }

private:
    char const *m_source;
    char const *m_offset_name;
    // The six corners, two triangles wound to survive the default culling.
    qub::Array<qub::vec2> m_vertices;
    // Shared through the shader cache, not owned.
    qub::Shader *m_shader = nullptr;
    qub::ShaderAttrib m_coord;
    qub::ShaderUniform m_uni_time;
    qub::ShaderUniform m_uni_offset;
    // One stream of one vec2 Position element, and a static buffer of the
    // corners (8 bytes each).
    qub::VertexDeclaration *m_vdecl = nullptr;
    qub::VertexBuffer *m_buffer = nullptr;
    bool m_ready = false;
};

// ScreenEffect: what the two full-screen shader effects (Starfield,
// Explosion) share. Each is a quad over the whole of clip space, drawn
// directly in its draw tick (under the sprites the scene draws after the
// group) with a program built from a source literal; the program reads the
// effect's clock from "u_time" and one vec2 offset uniform, which the
// derived class looks up and sets (Starfield's m_uni_camera, Explosion's
// m_uni_center) from its game's camera offset.
//
// Threads: constructed and destroyed on the game thread (or during start-up);
// all GPU work in TickDraw on the main thread. The destructor makes no GL
// call: the vertex buffer hands its GL name to the main thread. m_time is
// written in draw ticks and may be read in game ticks, and m_game is cut
// loose in a game tick; the two never overlap.
#pragma once

#include "base/array.h"
#include "gpu/shader.h"
#include "gpu/vertexbuffer.h"
#include "gpu/vertexdeclaration.h"
#include "math/vector.h"
#include "worldentity.h"

struct GameView;

class ScreenEffect : public qub::WorldEntity
{
public:
    ~ScreenEffect() override;

    // The base bookkeeping, the clock, the GPU objects on the first draw
    // tick, then Draw.
    void TickDraw(float seconds) final;

    // Seconds since creation, advanced by the draw ticks.
    float m_time = 0.0f;

    // Called by the game as it goes: the effect may still draw for a frame
    // or two before the ticker deletes it, with a zero offset from then on.
    void Detach() { m_game = nullptr; }

protected:
    // The literal outlives the effect: the [vert.glsl] and [frag.glsl]
    // sections, both stages naming the position "in_Position". `game` may
    // be null (an effect of no game); the offset is then zero.
    ScreenEffect(char const *source, GameView const *game);

    // Once, right after the program exists: the derived class looks up its
    // offset uniform.
    virtual void FindUniforms(qub::Shader *shader) = 0;
    // This draw tick's drawing, after the clock has moved on.
    virtual void Draw() = 0;

    // Binds the program, sets "u_time" to the clock and `offset_uniform` to
    // `offset`, and draws the quad.
    void DrawQuad(qub::ShaderUniform offset_uniform, qub::vec2 offset);

    // The x and y of the game's camera offset, which stays zero from a
    // game's start to its end; zero without a game.
    qub::vec2 CameraOffset() const;

    // The game that owns the effect, or null.
    GameView const *m_game;

private:
    char const *m_source;
    // The six corners, two triangles wound to survive the default culling.
    qub::Array<qub::vec2> m_vertices;
    // Shared through the shader cache, not owned.
    qub::Shader *m_shader = nullptr;
    qub::ShaderAttrib m_coord;
    qub::ShaderUniform m_uni_time;
    // One stream of one vec2 Position element, and a static buffer of the
    // corners (8 bytes each).
    qub::VertexDeclaration *m_vdecl = nullptr;
    qub::VertexBuffer *m_buffer = nullptr;
    bool m_ready = false;
};

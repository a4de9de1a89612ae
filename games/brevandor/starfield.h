// The scrolling three-layer star background of a game: a full-screen quad
// whose fragment shader computes every star from a clock and a hash, so the
// CPU keeps no per-star state. Drawn directly in its draw tick, under the
// sprites the scene draws after the group.
//
// Threads: constructed and destroyed on the game thread (or during start-up);
// all GPU work in TickDraw on the main thread. The destructor makes no GL
// call: the vertex buffer hands its GL name to the main thread.
#pragma once

#include "base/array.h"
#include "gpu/shader.h"
#include "gpu/vertexbuffer.h"
#include "gpu/vertexdeclaration.h"
#include "math/vector.h"
#include "worldentity.h"

class Game;

class Starfield : public qub::WorldEntity
{
public:
    // game may be null; the effect then uses a zero camera offset.
    explicit Starfield(Game *game);
    ~Starfield() override;

    void TickDraw(float seconds) override;

private:
    Game *m_game;
    qub::Array<qub::vec2> m_vertices;
    // Shared through the shader cache, not owned.
    qub::Shader *m_shader = nullptr;
    qub::ShaderAttrib m_coord;
    qub::ShaderUniform m_uni_time;
    qub::ShaderUniform m_uni_camera;
    qub::VertexDeclaration *m_vdecl = nullptr;
    qub::VertexBuffer *m_buffer = nullptr;
    float m_time = 0.0f; // seconds
    bool m_ready = false;
};

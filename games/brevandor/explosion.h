// A burst of particles where something was destroyed: a full-screen quad
// whose fragment shader places every particle from the age of the burst and
// a hash, so the CPU keeps no per-particle state. Visible for about half a
// second; whoever owns it retires it later by its age.
//
// Threads: constructed and destroyed on the game thread; all GPU work in
// TickDraw on the main thread. The destructor makes no GL call: the vertex
// buffer hands its GL name to the main thread. m_time is written in draw
// ticks and read in game ticks, which never overlap.
#pragma once

#include "base/array.h"
#include "gpu/shader.h"
#include "gpu/vertexbuffer.h"
#include "gpu/vertexdeclaration.h"
#include "math/vector.h"
#include "worldentity.h"

class Game;

class Explosion : public qub::WorldEntity
{
public:
    // game may be null; the effect then uses a zero camera offset. The
    // creator sets m_position (x and y matter) right after construction.
    explicit Explosion(Game *game);
    ~Explosion() override;

    void TickDraw(float seconds) override;

    // Age in seconds, 0 at creation.
    float m_time = 0.0f;

private:
    Game *m_game;
    qub::Array<qub::vec2> m_vertices;
    // Shared through the shader cache, not owned.
    qub::Shader *m_shader = nullptr;
    qub::ShaderAttrib m_coord;
    qub::ShaderUniform m_uni_time;
    qub::ShaderUniform m_uni_center;
    qub::VertexDeclaration *m_vdecl = nullptr;
    qub::VertexBuffer *m_buffer = nullptr;
    bool m_ready = false;
};

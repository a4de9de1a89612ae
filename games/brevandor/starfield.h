// The scrolling three-layer star background of a game: a full-screen effect
// whose fragment shader computes every star from the clock and a hash, so
// the CPU keeps no per-star state. Opaque: it is the background of every
// frame while a game exists.
//
// Threads: those of ScreenEffect.
#pragma once

#include "screeneffect.h"

class Starfield : public ScreenEffect
{
public:
    // game may be null; the effect then uses a zero camera offset.
    explicit Starfield(GameView const *game);

    // The program's source, both sections.
    static char const *Source();

private:
    void FindUniforms(qub::Shader *shader) override;
    void Draw() override;

    // "u_camera": the game's camera offset.
    qub::ShaderUniform m_uni_camera;
};

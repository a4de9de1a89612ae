// A burst of particles where something was destroyed: a full-screen effect
// whose fragment shader places every particle from the age of the burst
// (m_time) and a hash, so the CPU keeps no per-particle state. Visible for
// about half a second; whoever owns it retires it later by its age.
//
// Threads: those of ScreenEffect; the owner reads m_time in game ticks.
#pragma once

#include "screeneffect.h"

class Explosion : public ScreenEffect
{
public:
    // game may be null; the effect then uses a zero camera offset. The
    // creator sets m_position (x and y matter) right after construction.
    explicit Explosion(GameView const *game);

private:
    void FindUniforms(qub::Shader *shader) override;
    void Draw() override;

    // "u_center": the burst's centre less the game's camera offset.
    qub::ShaderUniform m_uni_center;
};

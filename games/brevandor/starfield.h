// The scrolling three-layer star background of a game: a full-screen effect
// whose fragment shader computes every star from the clock and a hash, so
// the CPU keeps no per-star state. Opaque: it is the background of every
// frame while a game exists.
//
// Threads: those of ScreenEffect.
#pragma once

#include "screeneffect.h"

class Game;

class Starfield : public ScreenEffect
{
public:
    // game may be null; the effect then uses a zero camera offset.
    explicit Starfield(Game *game);

private:
    void Draw() override;
};

// What every part of the game shares about the play field: its size, how far
// apart two things on it are, and the random numbers the game's formulas are
// written for. The bottom of the game's layers: it knows no game class.
//
// Threads: GameRand is for the game thread (rand() is shared with the ticker,
// which draws from it on the same thread); the rest is pure.
#pragma once

#include "math/vector.h"

// The play field in world units: origin at the screen centre, y upwards, so
// it spans -160..160 by -120..120. One unit is two window pixels.
inline constexpr qub::vec2 SCREEN_SIZE(320.0f, 240.0f);

// Distance in the x-y plane; depth does not count.
inline float Distance(qub::vec3 a, qub::vec3 b) { return length(a.xy() - b.xy()); }

// The process-wide rand(), which the ticker draws from too, scaled to
// 0..32767 (the game's formulas are written for that range; glibc's is
// wider).
int GameRand();

// What the two full-screen effects (starfield, explosion) share: the quad
// that covers clip space and its GPU objects. Main thread only, in draw
// ticks, except EffectQuadCorners, which constructors use.
#pragma once

#include "base/array.h"
#include "gpu/vertexbuffer.h"
#include "gpu/vertexdeclaration.h"
#include "math/vector.h"

class Game;

// Appends the six corners, two triangles wound to survive the default
// culling.
void EffectQuadCorners(qub::Array<qub::vec2> &vertices);

// One stream of one vec2 Position element, and a static buffer of the
// corners (8 bytes each).
void MakeEffectQuad(qub::Array<qub::vec2> const &vertices, qub::VertexDeclaration *&vdecl,
                    qub::VertexBuffer *&buffer);

// The game's camera offset is zero for the whole of a game; without a game
// there is none to read.
inline qub::vec3 EffectCameraOffset(Game *) { return qub::vec3::zero; }

// GameView: what the things and the effects of one game read of it, from
// their draw ticks. It knows no game class, so Thing and the effects sit
// below the Game; the Game is one (it derives from it).
//
// Threads: written on the game thread at game start only, read in draw
// ticks on the main thread.
#pragma once

#include "math/vector.h"

namespace qub
{
class TileSet;
} // namespace qub

// The Game's own m_tiles and m_camera. The Game marks its things dead and
// cuts its effects loose before it goes, so nothing drawn reads a deleted
// game.
struct GameView
{
    // The sheet "data/tiles.png", shared through the tile-set dictionary.
    qub::TileSet *m_tiles = nullptr;
    // Subtracted from every drawn position; stays zero.
    qub::vec3 m_camera = qub::vec3::zero;
};

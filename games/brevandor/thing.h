// Thing: the game's sprite, one tile of the game's sprite sheet at a world
// position. It has no behaviour of its own: whoever owns it (the Game or a
// Wave) moves it, animates it and marks it dead in its game ticks. It knows
// no game class: it sees its game as a GameView, the part of the Game that
// holds the sprite sheet and the camera offset.
//
// Threads: owners change it on the game thread; its draw tick runs on the
// main thread and only reads the position, m_tile, m_dead and its game's
// view.
#pragma once

#include "gameview.h"
#include "math/vector.h"
#include "worldentity.h"

namespace qub
{
class TileSet;
} // namespace qub

// The sprite sheet's image, its name in the tile-set dictionary too.
inline constexpr char kSheetPath[] = "data/tiles.png";

// The tiles of the sprite sheet "data/tiles.png", as AddSheetTiles numbers
// them. A two-frame animation runs from an even tile to the odd one after
// it; the ship's moving frame is the one after its standing frame.
enum TileId
{
    TileShip = 0,         // without a shot; 1 moving
    TileVEnemy = 2,       // 2 and 3
    TileShot = 5,
    TilePickup = 6,       // 6 and 7
    TileBullet = 8,
    TileColumnEnemy = 10, // 10 and 11
    TileShipArmed = 12,   // holding a shot; 13 moving
};

// Appends the sheet's fourteen 20 x 20 pixel tiles to `tiles`; the ones
// TileId names and the unused 4 and 9.
void AddSheetTiles(qub::TileSet *tiles);

class Thing : public qub::WorldEntity
{
public:
    // The creator sets the position (and for bullets the velocity) and
    // takes a reference.
    Thing(GameView const *game, int tile);

    void TickDraw(float seconds) override;

    // Two-frame animation between an even tile and the odd one after it:
    // the even frame while `sine` is positive.
    void Animate(float sine);

    // A dead thing is neither drawn nor tested for hits; its owner removes
    // it. The game also kills every thing it leaves behind when it goes
    // away, so none of them reaches back into a deleted game.
    bool m_dead;
    int m_tile;

private:
    GameView const *m_game;
};

// Thing: the game's sprite, one tile of the game's tile set at a world
// position. It has no behaviour of its own: whoever owns it (the Game or a
// Wave) moves it, animates it and marks it dead in its game ticks.
//
// Threads: owners change it on the game thread; its draw tick runs on the
// main thread and only reads the position, m_tile and m_dead.
#pragma once

#include "worldentity.h"

class Game;

class Thing : public qub::WorldEntity
{
public:
    // The creator sets the position (and for bullets the velocity) and
    // takes a reference.
    Thing(Game *game, int tile);

    void TickDraw(float seconds) override;

    // Two-frame animation between an even tile and the odd one after it:
    // the even frame while `sine` is positive.
    void Animate(float sine);

    // A dead thing is neither drawn nor tested for hits; its owner removes
    // it. The game also kills every thing it leaves behind when it goes
    // away, so none of them reaches back into a deleted game.
    bool m_dead;
    Game *m_game;
    int m_tile;
};

// Wave: one formation of nine enemies, a V (kind 0) or a winding column
// (kind 1). It starts them above the field, sinks them at 15 units per
// second while they sway, lets each fire on its own clock, and tests each
// against the ship and the player's shots. Whatever it creates besides its
// enemies (bullets, explosions, pickups, pop-ups) goes into its Game's lists
// and belongs to the Game. Enemies are never removed: dead ones stay in the
// list, undrawn, until the wave goes with its game.
//
// Threads: game thread only; it has no draw tick of its own.
#pragma once

#include "base/array.h"
#include "worldentity.h"

class Game;
class Thing;

class Wave : public qub::WorldEntity
{
public:
    // A kind other than 0 and 1 gives an empty wave. The game appends it to
    // its list and takes the reference.
    Wave(int kind, Game *game);
    ~Wave() override;

    void TickGame(float seconds) override;

    void Collide(Thing *enemy);

    // Called by the game as it goes: the wave then only waits for its own
    // deletion, and its enemies are no longer drawn.
    void Detach();

    // Seconds between two shots of one enemy at game time `game_time`:
    // 10 at the start, one less every 30 seconds, 1 from 270 on.
    static double FiringInterval(double game_time);

    // The bullet's step off straight down, -3..3, from four rand() draws.
    static int FanStep(unsigned r0, unsigned r1, unsigned r2, unsigned r3);

    Game *m_game;
    double m_time;
    int m_kind;
    qub::Array<Thing *> m_things;
    // Per enemy, seconds on its firing clock.
    qub::Array<double> m_cooldowns;

private:
    void Fire(Thing *enemy);
};

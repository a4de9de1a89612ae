// Wave: one formation of nine enemies, a V or a winding column. It starts
// them above the field, sinks them at 15 units per second while they sway,
// lets each fire on its own clock, and tests each against the ship and the
// player's shots. Whatever it creates besides its enemies (bullets,
// explosions, pickups, pop-ups) it asks its game for, through WaveHost; the
// Game implements that and owns all of it. Enemies are never removed: dead
// ones stay in the list, undrawn, until the wave goes with its game.
//
// What tells one kind of wave from another (its enemies' tile, formation,
// motion and fire pattern) is one row of the kinds table in wave.cpp; a new
// kind is a row there, its name here, its art (thing.h, thing.cpp) and its
// place in the game's schedule (game.cpp).
//
// Layers: a wave knows Thing and WaveHost, never the Game itself; the Game
// creates waves and includes this header, not the other way round.
//
// Threads: game thread only; it has no draw tick of its own.
#pragma once

#include "base/array.h"
#include "math/vector.h"
#include "worldentity.h"

class Thing;
struct GameView;

// What a wave asks of the game it plays in. Game thread only.
class WaveHost
{
public:
    // Seconds since the game began.
    virtual double GameTime() const = 0;
    virtual bool IsPlayerDead() const = 0;
    virtual qub::vec3 PlayerPosition() const = 0;
    // The game as its things see it: the wave's enemies draw through it.
    virtual GameView const *View() const = 0;

    // An enemy bullet from `pos`; the game moves it and drops it.
    virtual void SpawnBullet(qub::vec3 pos, qub::vec3 velocity) = 0;
    // The first of the player's shots in flight, in firing order, that is
    // not dead and is closer than `radius` to `pos`; null if there is none.
    virtual Thing *LiveShotNear(qub::vec3 pos, float radius) = 0;
    // A shot destroyed an enemy at `pos`: its explosion, the reload pickup
    // it drops, the pop-up of its points, and the points.
    virtual void ScoreHit(qub::vec3 pos) = 0;
    virtual void AddExplosion(qub::vec3 pos) = 0;
    // Idempotent for the flag; only the first call makes an explosion.
    virtual void KillPlayer() = 0;

protected:
    ~WaveHost() = default;
};

// The rows of the kinds table, in order.
enum WaveKind
{
    WaveV = 0,
    WaveColumn = 1,
    WaveKindCount
};

class Wave : public qub::WorldEntity
{
public:
    // A kind that is not in the table gives an empty wave. The game
    // appends it to its list and takes the reference.
    Wave(int kind, WaveHost *game);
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

private:
    friend struct GameTestAccess;

    // The game it plays in; null once detached.
    WaveHost *m_game;
    double m_time;
    int m_kind;
    qub::Array<Thing *> m_things;
    // Per enemy, seconds on its firing clock.
    qub::Array<double> m_cooldowns;
};

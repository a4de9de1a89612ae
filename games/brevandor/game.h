// Game: one game from its first tick to the release by the HUD. Owns the
// ship, the player's shots, the enemy bullets, the falling reload pickups,
// the score pop-ups, the explosions, the starfield and every wave, each
// through one reference. Its game tick spawns pickups and waves on the game
// clock, steers the ship, applies the one-shot rule, moves everything it
// owns and keeps the score. Enemies are moved, fire and are hit inside their
// Waves, which reach into the lists and counters below.
//
// It draws nothing itself. Threads: constructed, ticked and destroyed on the
// game thread (like everything it creates); the effects and things read
// m_camera from their draw ticks on the main thread.
#pragma once

#include "base/array.h"
#include "math/vector.h"
#include "worldentity.h"

namespace qub
{
class Controller;
class Text;
class TileSet;
} // namespace qub

class Explosion;
class Starfield;
class Thing;
class Wave;

// The play field in world units: origin at the screen centre, y upwards, so
// it spans -160..160 by -120..120. One unit is two window pixels.
inline constexpr qub::vec2 SCREEN_SIZE(320.0f, 240.0f);

// The process-wide rand(), which the ticker draws from too, scaled to
// 0..32767 (the game's formulas are written for that range; glibc's is
// wider).
int GameRand();

// True when a clock of `period` seconds, shifted by `phase`, ticks in the
// game-time step from `prev` to `now`. A time that falls exactly on a tick
// counts for both steps that touch it.
bool ClockEvent(double prev, double now, double period, double phase);

class Game : public qub::WorldEntity
{
public:
    Game();
    ~Game() override;

    void TickGame(float seconds) override;

    // Idempotent for the flag; only the first call makes an explosion.
    void KillPlayer();

    // Soak runs only: the ship still explodes when hit but never dies, so
    // waves keep coming. Set before any game exists.
    static void SetInvincibleForTest(bool on);

    // Owned helpers the waves use too: each appends the new entity to its
    // list and takes the game's reference on it.
    void AddExplosion(qub::vec3 pos);
    void AddPopup(char const *text, qub::vec3 pos);

    qub::Controller *m_controller;
    // Shared through the tile-set dictionary; one dictionary reference per
    // game is kept for good, so the sheet outlives every game.
    qub::TileSet *m_tiles;
    Starfield *m_starfield;
    qub::Array<Explosion *> m_explosions;
    Thing *m_player;
    qub::Array<Thing *> m_shots;
    qub::Array<Thing *> m_bullets;
    qub::Array<Thing *> m_pickups;
    qub::Array<Wave *> m_waves;
    qub::Array<qub::Text *> m_popups;
    // Subtracted from every drawn position; stays zero.
    qub::vec3 m_camera;
    // Shots in hand; only zero or not matters.
    int m_ammo;
    int m_score;
    // Worth of the next enemy shot down; a miss resets it to 100.
    int m_multiplier;
    // Game time in seconds, summed from the ticks' elapsed seconds.
    double m_prev_time;
    double m_time;

private:
    void TickPlayer(float seconds);
};

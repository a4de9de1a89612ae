// Game: one game from its first tick to the release by the HUD. Owns the
// ship, the player's shots, the enemy bullets, the falling reload pickups,
// the score pop-ups, the explosions, the starfield and every wave, each
// through one reference. Its game tick spawns pickups and waves on the game
// clock, steers the ship, applies the one-shot rule, moves everything it
// owns and keeps the score. Enemies are moved, fire and are hit inside their
// Waves, which ask the game for the rest through the WaveHost methods; all
// the game's state is its own.
//
// Layers: the top of the game world. It includes wave.h and thing.h, which
// know nothing of it; the Hud uses it.
//
// It draws nothing itself. Threads: constructed, ticked and destroyed on the
// game thread (like everything it creates); its things and effects read its
// GameView part (m_tiles, m_camera) from their draw ticks on the main thread.
#pragma once

#include "base/array.h"
#include "controls.h"
#include "math/vector.h"
#include "playfield.h"
#include "thing.h"
#include "wave.h"
#include "worldentity.h"

namespace qub
{
class Controller;
class Text;
} // namespace qub

class Explosion;
class Starfield;

// True when a clock of `period` seconds, shifted by `phase`, ticks in the
// game-time step from `prev` to `now`. A time that falls exactly on a tick
// counts for both steps that touch it.
bool ClockEvent(double prev, double now, double period, double phase);

class Game : public qub::WorldEntity, public GameView, public WaveHost
{
public:
    Game();
    ~Game() override;

    void TickGame(float seconds) override;

    int Score() const { return m_score; }

    // Soak runs only: the ship still explodes when hit but never dies, so
    // waves keep coming. Set before any game exists.
    static void SetInvincibleForTest(bool on);

    // What its waves ask of it; the Hud asks IsPlayerDead too.
    double GameTime() const override { return m_time; }
    bool IsPlayerDead() const override;
    qub::vec3 PlayerPosition() const override;
    GameView const *View() const override { return this; }
    void SpawnBullet(qub::vec3 pos, qub::vec3 velocity) override;
    Thing *LiveShotNear(qub::vec3 pos, float radius) override;
    void ScoreHit(qub::vec3 pos) override;
    void AddExplosion(qub::vec3 pos) override;
    void KillPlayer() override;

private:
    friend struct GameTestAccess;

    void TickPlayer(float seconds);
    // Spawn makes a thing of this game, AddPopup a centred text;
    // each appends it to `list` or m_popups and takes the game's reference.
    Thing *Spawn(qub::Array<Thing *> &list, int tile, qub::vec3 pos);
    void AddPopup(char const *text, qub::vec3 pos);

    qub::Controller *m_controller;
    // The first pad, steering and firing with the keys.
    PadBinder m_pads{PadBinder::UsePlay};
    // m_tiles and m_camera are the GameView base's. The sheet is shared
    // through the tile-set dictionary: one dictionary reference per game is
    // kept for good, so it outlives every game.
    Starfield *m_starfield;
    qub::Array<Explosion *> m_explosions;
    Thing *m_player;
    qub::Array<Thing *> m_shots;
    qub::Array<Thing *> m_bullets;
    qub::Array<Thing *> m_pickups;
    qub::Array<Wave *> m_waves;
    qub::Array<qub::Text *> m_popups;
    // Shots in hand; only zero or not matters.
    int m_ammo;
    int m_score;
    // Worth of the next enemy shot down; a miss resets it to 100.
    int m_multiplier;
    // Game time in seconds, summed from the ticks' elapsed seconds.
    double m_prev_time;
    double m_time;
};

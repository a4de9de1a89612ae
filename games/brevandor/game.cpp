#include "game.h"

#include <cmath>

#include "base/string.h"
#include "controls.h"
#include "dict.h"
#include "explosion.h"
#include "input/controller.h"
#include "starfield.h"
#include "text.h"
#include "ticker.h"
#include "tileset.h"

using namespace qub;

namespace
{

constexpr float kShipSpeed = 180.0f;   // units per second, any direction
constexpr float kShipMargin = 9.0f;    // the ship stays this far inside
constexpr float kShipStart = -0.4f;    // times the field's height, from the centre
constexpr float kShipDepth = 20.0f;
constexpr float kShotSpeed = 320.0f;   // upwards
constexpr float kPickupSpeed = 100.0f; // downwards
constexpr float kPopupSpeed = 100.0f;  // upwards
constexpr float kPopupDepth = 50.0f;   // with the HUD's texts
constexpr float kBulletHitRadius = 8.0f;
constexpr float kPickupRadius = 12.0f;
constexpr float kExplosionLife = 5.0f; // seconds

// The game clock's events, in seconds (see ClockEvent): a reload pickup
// every kPickupPeriod from kPickupPhase on, a wave every kWavePeriod from
// the start, a V on every other one (a column between).
constexpr double kPickupPeriod = 8.0;
constexpr double kPickupPhase = 2.0;
constexpr double kWavePeriod = 16.0;
constexpr double kVWavePeriod = 32.0;

// A pickup falls from kPickupEntry above the top edge, anywhere across the
// middle kPickupSpread of the field's width; it blinks at kPickupBlinkRate
// radians a second.
constexpr float kPickupEntry = 10.0f;
constexpr float kPickupSpread = 0.8f;
constexpr double kPickupBlinkRate = 15.0;
// How far past the top edge a shot, or past the bottom one a pickup, goes
// before it is dropped.
constexpr float kOffScreen = 15.0f;

// Points: the first enemy of a chain is worth kChainStart, each next one
// kChainStep more; a pickup caught with a shot in hand kCatchBonus.
constexpr int kChainStart = 100;
constexpr int kChainStep = 100;
constexpr int kCatchBonus = 1000;

template <typename T>
void RemoveAt(Array<T *> &list, int n)
{
    Ticker::Unref(list[n]);
    list.Remove(n);
}

template <typename T>
void UnrefAll(Array<T *> &list)
{
    for (int n = list.Count(); n-- > 0;)
        RemoveAt(list, n);
}

bool g_invincible = false;

} // namespace

bool ClockEvent(double prev, double now, double period, double phase)
{
    return std::floor((now - phase) / period) >= (prev - phase) / period;
}

Game::Game()
{
    m_controller = new Controller("Default");
    // Arrows first, then the letters of W A S D, Z Q S D and I J K L, then
    // fire.
    static struct
    {
        int slot;
        char const *key;
    } const moves[] = {
        {SlotLeft, "Left"}, {SlotRight, "Right"}, {SlotUp, "Up"},    {SlotDown, "Down"},
        {SlotLeft, "A"},    {SlotLeft, "Q"},      {SlotRight, "D"},  {SlotUp, "W"},
        {SlotUp, "Z"},      {SlotDown, "S"},      {SlotLeft, "J"},   {SlotRight, "L"},
        {SlotUp, "I"},      {SlotDown, "K"},
    };
    for (auto const &b : moves)
        m_controller->GetKey(b.slot).Bind("Keyboard", b.key);
    for (char const *key : kFireKeys)
        m_controller->GetKey(SlotFire).Bind("Keyboard", key);
    m_pads.Update(m_controller);
    Ticker::Ref(m_controller);

    // This game's use of the sheet, given back when the game goes.
    int slot = g_tileset_dict.MakeSlot(kSheetPath);
    m_tiles = static_cast<TileSet *>(g_tileset_dict.GetEntity(slot));
    if (!m_tiles)
    {
        m_tiles = new TileSet(kSheetPath);
        g_tileset_dict.SetEntity(slot, m_tiles);
    }
    // Every game appends the sheet again; the first game's copies are the
    // ones with ids 0..13, so later copies are simply never used.
    AddSheetTiles(m_tiles);

    m_starfield = new Starfield(this);
    Ticker::Ref(m_starfield);

    m_player = new Thing(this, TileShip);
    m_player->m_position = vec3(0.0f, kShipStart * SCREEN_SIZE.y, kShipDepth);
    Ticker::Ref(m_player);

    m_camera = vec3::zero;
    m_ammo = 0;
    m_score = 0;
    m_multiplier = kChainStart;
    m_prev_time = 0.0;
    m_time = 0.0;
}

Game::~Game()
{
    // Things, effects and waves may outlive the game by a tick or two (the
    // ticker deletes in its own order, and a wave's enemies only go when the
    // wave does). Cut them loose first so none of them draws through a
    // deleted game or ticks against its lists.
    m_starfield->Detach();
    for (Explosion *e : m_explosions)
        e->Detach();
    m_player->m_dead = true;
    for (Thing *t : m_shots)
        t->m_dead = true;
    for (Thing *t : m_bullets)
        t->m_dead = true;
    for (Thing *t : m_pickups)
        t->m_dead = true;
    for (Wave *w : m_waves)
        w->Detach();

    Ticker::Unref(m_player);
    Ticker::Unref(m_starfield);
    UnrefAll(m_explosions);
    UnrefAll(m_pickups);
    UnrefAll(m_shots);
    UnrefAll(m_bullets);
    UnrefAll(m_waves);
    UnrefAll(m_popups);
    Ticker::Unref(m_controller);
    // The things were cut loose above, so none draws from the sheet again.
    g_tileset_dict.RemoveSlot(m_tiles);
}

void Game::SetInvincibleForTest(bool on) { g_invincible = on; }

bool Game::IsPlayerDead() const { return m_player->m_dead; }

vec3 Game::PlayerPosition() const { return m_player->m_position; }

void Game::KillPlayer()
{
    if (!m_player->m_dead)
        AddExplosion(m_player->m_position);
    m_player->m_dead = !g_invincible;
}

Thing *Game::Spawn(Array<Thing *> &list, int tile, vec3 pos)
{
    Thing *t = new Thing(this, tile);
    t->m_position = pos;
    list.Push(t);
    Ticker::Ref(t);
    return t;
}

void Game::SpawnBullet(vec3 pos, vec3 velocity)
{
    Spawn(m_bullets, TileBullet, pos)->m_velocity = velocity;
}

Thing *Game::LiveShotNear(vec3 pos, float radius)
{
    for (Thing *shot : m_shots)
        if (!shot->m_dead && Distance(shot->m_position, pos) < radius)
            return shot;
    return nullptr;
}

void Game::ScoreHit(vec3 pos)
{
    AddExplosion(pos);
    Spawn(m_pickups, TilePickup, vec3(pos.xy(), 0.0f));
    // It shows the points about to be awarded.
    AddPopup(String::Printf("%d", m_multiplier).C(), vec3(pos.xy(), kPopupDepth));
    m_score += m_multiplier;
    m_multiplier += kChainStep;
}

void Game::AddExplosion(vec3 pos)
{
    Explosion *e = new Explosion(this);
    e->m_position = pos;
    m_explosions.Push(e);
    Ticker::Ref(e);
}

void Game::AddPopup(char const *text, vec3 pos)
{
    Text *t = new Text(String(text));
    t->SetAlign(TextAlign::Center);
    t->SetPos(pos);
    m_popups.Push(t);
    Ticker::Ref(t);
}

void Game::TickGame(float seconds)
{
    WorldEntity::TickGame(seconds);
    // A pad plugged in during the game steers from the next tick.
    m_pads.Update(m_controller);
    m_prev_time = m_time;
    m_time += seconds;

    vec2 half = SCREEN_SIZE * 0.5f;

    if (!m_player->m_dead)
    {
        if (ClockEvent(m_prev_time, m_time, kPickupPeriod, kPickupPhase))
        {
            float x = ((float)GameRand() / 32767.0f * kPickupSpread - kPickupSpread / 2.0f) * SCREEN_SIZE.x;
            Spawn(m_pickups, TilePickup, vec3(x, half.y + kPickupEntry, 0.0f));
        }
        if (ClockEvent(m_prev_time, m_time, kWavePeriod, 0.0))
        {
            // V on every other wave tick, starting with the first.
            int kind = ClockEvent(m_prev_time, m_time, kVWavePeriod, 0.0) ? WaveV : WaveColumn;
            Wave *wave = new Wave(kind, this);
            m_waves.Push(wave);
            Ticker::Ref(wave);
        }
        TickPlayer(seconds);
    }

    for (int n = m_shots.Count(); n-- > 0;)
    {
        Thing *shot = m_shots[n];
        shot->m_position.y += kShotSpeed * seconds;
        if (shot->m_dead)
            RemoveAt(m_shots, n);
        else if (shot->m_position.y > half.y + kOffScreen)
        {
            // A miss breaks the chain.
            RemoveAt(m_shots, n);
            m_multiplier = kChainStart;
        }
    }

    for (int n = m_bullets.Count(); n-- > 0;)
    {
        Thing *bullet = m_bullets[n];
        bullet->m_position += bullet->m_velocity * seconds;
        vec3 p = bullet->m_position;
        if (Distance(p, m_player->m_position) < kBulletHitRadius)
        {
            KillPlayer();
            RemoveAt(m_bullets, n);
        }
        else if (p.y > SCREEN_SIZE.y || p.y < -SCREEN_SIZE.y || p.x > SCREEN_SIZE.x
                 || p.x < -SCREEN_SIZE.x)
            RemoveAt(m_bullets, n);
    }

    for (int n = m_explosions.Count(); n-- > 0;)
        if (m_explosions[n]->m_time > kExplosionLife)
            RemoveAt(m_explosions, n);

    // Holding fire is enough: the shot leaves as soon as one is in hand.
    if (!m_player->m_dead && m_ammo && m_controller->GetKey(SlotFire).IsPressed())
    {
        Spawn(m_shots, TileShot, m_player->m_position);
        m_ammo = 0;
    }

    float blink = (float)std::sin(kPickupBlinkRate * m_time);
    for (int n = m_pickups.Count(); n-- > 0;)
    {
        Thing *pickup = m_pickups[n];
        pickup->m_position.y -= kPickupSpeed * seconds;
        pickup->Animate(blink);
        // Also collected by a dead ship's wreck.
        if (Distance(pickup->m_position, m_player->m_position) < kPickupRadius)
        {
            if (m_ammo)
            {
                AddPopup(String::Printf("%d", kCatchBonus).C(), vec3(pickup->m_position.xy(), kPopupDepth));
                m_score += kCatchBonus;
            }
            ++m_ammo;
            RemoveAt(m_pickups, n);
        }
        else if (pickup->m_position.y < -half.y - kOffScreen)
            RemoveAt(m_pickups, n);
    }

    for (int n = m_popups.Count(); n-- > 0;)
    {
        Text *popup = m_popups[n];
        vec3 pos = popup->GetPos();
        pos.y += kPopupSpeed * seconds;
        popup->SetPos(pos);
        if (pos.y > SCREEN_SIZE.y)
            RemoveAt(m_popups, n);
    }
}

void Game::TickPlayer(float seconds)
{
    auto held = [this](int slot) { return m_controller->GetKey(slot).IsPressed() ? 1.0f : 0.0f; };
    vec3 d(held(SlotRight) - held(SlotLeft), held(SlotUp) - held(SlotDown), 0.0f);

    vec3 &pos = m_player->m_position;
    // Normalised, so diagonals are no faster.
    pos += normalize(d) * kShipSpeed * seconds;
    vec2 limit = SCREEN_SIZE * 0.5f - vec2(kShipMargin);
    pos.x = std::fmax(-limit.x, std::fmin(limit.x, pos.x));
    pos.y = std::fmax(-limit.y, std::fmin(limit.y, pos.y));

    // The moving frame, the one after each standing frame, shows even when
    // an edge holds the ship still.
    bool moving = d.x != 0.0f || d.y != 0.0f;
    m_player->m_tile = (m_ammo ? TileShipArmed : TileShip) + (moving ? 1 : 0);
}

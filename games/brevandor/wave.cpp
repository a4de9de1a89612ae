#include "wave.h"

#include <cmath>
#include <cstdint>

#include "playfield.h"
#include "thing.h"
#include "ticker.h"

using namespace qub;

namespace
{

constexpr int kEnemies = 9;
constexpr float kSinkSpeed = 15.0f;   // units per second, downwards
constexpr float kBulletSpeed = 80.0f; // units per second
constexpr float kFanStep = 0.2f;      // radians between bullet directions
constexpr float kHitRadius = 12.0f;   // enemy against ship or shot

} // namespace

Wave::Wave(int kind, WaveHost *game) : m_game(game), m_time(0.0), m_kind(kind)
{
    if (kind != WaveV && kind != WaveColumn)
        return;
    for (int i = 0; i < kEnemies; ++i)
    {
        Thing *enemy = new Thing(game->View(), kind == WaveV ? TileVEnemy : TileColumnEnemy);
        m_things.Push(enemy);
        Ticker::Ref(enemy);
        // Each enemy starts somewhere in the first 20 seconds of its clock.
        m_cooldowns.Push((double)GameRand() / 32767.0 * 20.0);
        if (kind == WaveV)
            enemy->m_position = vec3((float)(i - 4) * 30.0f,
                                     (float)std::abs(i - 4) * 15.0f + 0.8f * SCREEN_SIZE.y, 10.0f);
        else
            enemy->m_position = vec3(0.0f, (float)i * 30.0f + 0.6f * SCREEN_SIZE.y, 10.0f);
    }
}

Wave::~Wave()
{
    for (int n = m_things.Count(); n-- > 0;)
        Ticker::Unref(m_things[n]);
}

void Wave::Detach()
{
    for (Thing *enemy : m_things)
        enemy->m_dead = true;
    m_game = nullptr;
}

double Wave::FiringInterval(double game_time)
{
    double t = 10.0 - 2.0 * game_time / 60.0;
    return std::fmax(1.0, std::fmin(10.0, t));
}

int Wave::FanStep(unsigned r0, unsigned r1, unsigned r2, unsigned r3)
{
    uint32_t r = r0;
    r = r1 ^ (r << 8);
    r = r2 ^ (r << 8);
    r = r3 ^ (r << 8);
    r &= 0x7fffffffu;
    return (int)(r % 7u) - 3;
}

void Wave::TickGame(float seconds)
{
    WorldEntity::TickGame(seconds);
    m_time += seconds;
    if (!m_game)
        return;

    double interval = FiringInterval(m_game->GameTime());
    float blink = (float)std::sin(4.0 * m_time);
    float top = SCREEN_SIZE.y * 0.5f;

    for (int i = 0; i < m_things.Count(); ++i)
    {
        Thing *enemy = m_things[i];
        m_cooldowns[i] += seconds;
        enemy->m_position.y -= kSinkSpeed * seconds;
        enemy->Animate(blink);

        float y = enemy->m_position.y;
        if (!enemy->m_dead && !m_game->IsPlayerDead() && m_cooldowns[i] > interval && y > -top && y < top)
        {
            m_cooldowns[i] = 0.0;
            Fire(enemy);
        }

        if (m_kind == WaveV)
            enemy->m_position.x += (float)std::sin(4.0 * m_time + i) * 7.5f * seconds;
        else
            // Set, not moved: a sine travelling along the column.
            enemy->m_position.x = SCREEN_SIZE.x * 0.35f * (float)std::sin(0.25 * i + 0.5 * m_time);

        Collide(enemy);
    }
}

void Wave::Fire(Thing *enemy)
{
    unsigned r0 = (unsigned)GameRand();
    unsigned r1 = (unsigned)GameRand();
    unsigned r2 = (unsigned)GameRand();
    unsigned r3 = (unsigned)GameRand();
    int k = FanStep(r0, r1, r2, r3);
    float a = kFanStep * (float)k - F_PI / 2.0f;
    vec3 velocity(kBulletSpeed * std::cos(a), kBulletSpeed * std::sin(a), 0.0f);
    m_game->SpawnBullet(vec3(enemy->m_position.xy(), 0.0f), velocity);
}

void Wave::Collide(Thing *enemy)
{
    if (enemy->m_dead)
        return;

    vec3 at = enemy->m_position;
    // Ramming the ship costs both; it scores nothing and drops nothing.
    if (!m_game->IsPlayerDead() && Distance(m_game->PlayerPosition(), at) < kHitRadius)
    {
        m_game->AddExplosion(at);
        enemy->m_dead = true;
        m_game->KillPlayer();
        return;
    }

    if (Thing *shot = m_game->LiveShotNear(at, kHitRadius))
    {
        m_game->ScoreHit(at);
        enemy->m_dead = true;
        shot->m_dead = true;
    }
}

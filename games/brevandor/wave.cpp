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
constexpr float kEnemyDepth = 10.0f;
constexpr float kSinkSpeed = 15.0f;   // units per second, downwards
constexpr float kBulletSpeed = 80.0f; // units per second
constexpr float kFanStep = 0.2f;      // radians between bullet directions
constexpr float kHitRadius = 12.0f;   // enemy against ship or shot
// Each enemy starts somewhere in the first this many seconds of its firing
// clock.
constexpr double kFirstShotSpread = 20.0;
// Seconds between two shots of one enemy: kSlowestFire at the start of a
// game, kFireSpeedUp seconds less every minute, kFastestFire at most.
constexpr double kSlowestFire = 10.0;
constexpr double kFastestFire = 1.0;
constexpr double kFireSpeedUp = 2.0;
// Radians a second of the sine that switches the enemies' two frames.
constexpr double kBlinkRate = 4.0;

// The V: enemies kVSpacing apart across, its point (the middle enemy)
// lowest, each step out kVArmRise higher; the point starts kVTop times the
// field's height above the centre, wholly above the screen. It wobbles
// sideways, each enemy a radian out of phase with the next.
constexpr float kVSpacing = 30.0f;
constexpr float kVArmRise = 15.0f;
constexpr float kVTop = 0.8f;
constexpr float kVWobble = 7.5f;     // units a second at most
constexpr double kVWobbleRate = 4.0; // radians a second

// The column: one enemy above the other, kColumnSpacing apart, the lowest
// kColumnTop times the field's height above the centre. Every tick it is set
// (not moved) onto a sine of kColumnSwing times the field's width that
// travels along it, so it winds like a snake.
constexpr float kColumnSpacing = 30.0f;
constexpr float kColumnTop = 0.6f;
constexpr float kColumnSwing = 0.35f;
constexpr double kColumnPhaseStep = 0.25; // radians from one enemy to the next
constexpr double kColumnRate = 0.5;       // radians a second

// The fan: a bullet at kBulletSpeed, straight down or up to three kFanSteps
// to either side, from four rand() draws.
vec3 FanShot()
{
    unsigned r0 = (unsigned)GameRand();
    unsigned r1 = (unsigned)GameRand();
    unsigned r2 = (unsigned)GameRand();
    unsigned r3 = (unsigned)GameRand();
    int k = Wave::FanStep(r0, r1, r2, r3);
    float a = kFanStep * (float)k - F_PI / 2.0f;
    return vec3(kBulletSpeed * std::cos(a), kBulletSpeed * std::sin(a), 0.0f);
}

// One kind of wave.
struct KindOfWave
{
    // The first of its enemies' two frames.
    int m_tile;
    // Where enemy i of kEnemies starts.
    vec3 (*m_formation)(int i);
    // Enemy i's sideways motion at `time` on the wave's clock, after a tick
    // of `seconds`.
    void (*m_motion)(vec3 &pos, int i, double time, float seconds);
    // The velocity of a bullet it fires; may draw from GameRand.
    vec3 (*m_fire)();
};

// Indexed by WaveKind.
KindOfWave const kKinds[] = {
    {
        TileVEnemy,
        [](int i) {
            return vec3((float)(i - 4) * kVSpacing, (float)std::abs(i - 4) * kVArmRise + kVTop * SCREEN_SIZE.y,
                        kEnemyDepth);
        },
        [](vec3 &pos, int i, double time, float seconds) {
            pos.x += (float)std::sin(kVWobbleRate * time + i) * kVWobble * seconds;
        },
        FanShot,
    },
    {
        TileColumnEnemy,
        [](int i) { return vec3(0.0f, (float)i * kColumnSpacing + kColumnTop * SCREEN_SIZE.y, kEnemyDepth); },
        [](vec3 &pos, int i, double time, float) {
            pos.x = SCREEN_SIZE.x * kColumnSwing * (float)std::sin(kColumnPhaseStep * i + kColumnRate * time);
        },
        FanShot,
    },
};
static_assert(sizeof(kKinds) / sizeof(*kKinds) == WaveKindCount, "one row for each WaveKind");

KindOfWave const *KindOf(int kind) { return kind >= 0 && kind < WaveKindCount ? &kKinds[kind] : nullptr; }

} // namespace

Wave::Wave(int kind, WaveHost *game) : m_game(game), m_time(0.0), m_kind(kind)
{
    KindOfWave const *k = KindOf(kind);
    if (!k)
        return;
    for (int i = 0; i < kEnemies; ++i)
    {
        Thing *enemy = new Thing(game->View(), k->m_tile);
        m_things.Push(enemy);
        Ticker::Ref(enemy);
        m_cooldowns.Push((double)GameRand() / 32767.0 * kFirstShotSpread);
        enemy->m_position = k->m_formation(i);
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
    double t = kSlowestFire - kFireSpeedUp * game_time / 60.0;
    return std::fmax(kFastestFire, std::fmin(kSlowestFire, t));
}

int Wave::FanStep(unsigned r0, unsigned r1, unsigned r2, unsigned r3)
{
    // With draws 0, 0, 0 and 10, r ends as 10, 10 % 7 is 3 and the step is 0, straight down.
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

    KindOfWave const *kind = KindOf(m_kind); // null only for a wave without enemies
    double interval = FiringInterval(m_game->GameTime());
    float blink = (float)std::sin(kBlinkRate * m_time);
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
            m_game->SpawnBullet(vec3(enemy->m_position.xy(), 0.0f), kind->m_fire());
        }

        kind->m_motion(enemy->m_position, i, m_time, seconds);
        Collide(enemy);
    }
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

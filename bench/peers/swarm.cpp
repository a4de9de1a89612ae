/*
 * Seeds every sprite's position and velocity from one generator, then advances them in integers
 * alone, so equal counts and steps give equal pictures.
 */
#include "swarm.h"

#include <cstdint>

#include "sheet.h"

namespace qub::peers
{

namespace
{

constexpr int kMaxX = kWindowWidth - kSpriteSize;
constexpr int kMaxY = kWindowHeight - kSpriteSize;

// Whole pixels a frame: 1 to 3 either way, never 0.
int Speed(uint32_t r) { return (r & 4u) ? (int)(r % 3u) + 1 : -(int)(r % 3u) - 1; }

// Reflects p back inside 0..most and turns v round when it left.
void Bounce(int &p, int &v, int most)
{
    if (p < 0)
    {
        p = -p;
        v = -v;
    }
    else if (p > most)
    {
        // One reflection is enough because a step is at most 3 pixels: with most = 600, 602
        // becomes 598.
        p = 2 * most - p;
        v = -v;
    }
}

} // namespace

Swarm::Swarm(int count)
{
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat quickly, so they are dropped. The order of the
        // four draws per sprite fixes the whole layout.
        return seed >> 8;
    };
    for (int i = 0; i < count; ++i)
    {
        m_x.push_back((int)(next() % (uint32_t)(kMaxX + 1)));
        m_y.push_back((int)(next() % (uint32_t)(kMaxY + 1)));
        m_vx.push_back(Speed(next()));
        m_vy.push_back(Speed(next()));
    }
}

void Swarm::Move()
{
    for (size_t i = 0; i < m_x.size(); ++i)
    {
        m_x[i] += m_vx[i];
        m_y[i] += m_vy[i];
        Bounce(m_x[i], m_vx[i], kMaxX);
        Bounce(m_y[i], m_vy[i], kMaxY);
    }
    ++m_steps;
}

// Sprite 3 after 16 steps shows (3 + 2) % 4 = 1.
int Swarm::Frame(int i) const { return (i + m_steps / 8) % kSheetFrames; }

} // namespace qub::peers

// The game's two full-screen effects, checked on captured frames (saved
// under <build>/test-frames/ for a person to look at). What they ask of GL
// is counted on the GL recorder in tests/unit/effects_test.cpp.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "explosion.h"
#include "fakeclock.h"
#include "frames.h"
#include "glcontext.h"
#include "starfield.h"
#include "ticker.h"
#include "tickerdrain.h"

using namespace qub;

namespace
{

class EffectsTest : public test::GlTest
{
protected:
    // m_clock exists before SetUp resets the ticker, so the ticker measures
    // time on it.
    void TearDown() override { EXPECT_TRUE(test::DrainTicker()); }

    // One frame of dt seconds (at most 1/15 s: the ticker caps it).
    void Frame(float dt)
    {
        m_clock.Advance(dt);
        Ticker::RunGameTick();
        Ticker::RunDrawTick();
    }

    test::FakeClock m_clock;
};

struct Rgb
{
    int r, g, b;
};

Rgb At(FrameCapture const &f, int x, int y)
{
    uint8_t const *p = f.Pixel(x, y);
    return Rgb{p[0], p[1], p[2]};
}

bool Near(Rgb a, Rgb b, int tol = 2)
{
    return abs(a.r - b.r) <= tol && abs(a.g - b.g) <= tol && abs(a.b - b.b) <= tol;
}

Rgb const kBackground{26, 51, 77}; // the renderer's default clear colour
Rgb const kBlack{0, 0, 0};
// The three star colours, dimmed to 60 %.
Rgb const kStarColours[] = {{122, 122, 122}, {61, 61, 107}, {31, 31, 77}};

bool IsStar(Rgb c)
{
    for (Rgb s : kStarColours)
        if (Near(c, s))
            return true;
    return false;
}

TEST_F(EffectsTest, StarfieldCoversTheScreenAndScrollsDownAtThreeSpeeds)
{
    new Starfield(nullptr);
    // To t = 0.5 s, where every layer's scroll is a whole number of cells.
    for (int i = 0; i < 10; ++i)
        Frame(0.05f);
    FrameCapture a = test::CaptureFrame("starfield-0.50s");
    Frame(0.02f);
    FrameCapture b = test::CaptureFrame("starfield-0.52s");

    int lit = 0, odd = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
        {
            Rgb c = At(a, x, y);
            if (IsStar(c))
                ++lit;
            else if (!Near(c, kBlack, 0))
                ++odd;
        }
    EXPECT_EQ(odd, 0) << "pixels neither black nor a star colour";
    double fraction = lit / (640.0 * 480.0);
    EXPECT_GT(fraction, 0.002);
    EXPECT_LT(fraction, 0.05);

    // In 0.02 s the layers move 1, 2 and 3 cells of 4 pixels down. For each
    // shift, the share of A's lit pixels found with the same colour that far
    // below in B.
    auto matched = [&](int shift) {
        int n = 0, total = 0;
        for (int y = 0; y + shift < 480; ++y)
            for (int x = 0; x < 640; ++x)
            {
                Rgb c = At(a, x, y);
                if (!IsStar(c))
                    continue;
                ++total;
                if (Near(At(b, x, y + shift), c))
                    ++n;
            }
        return total ? (double)n / total : 0.0;
    };
    for (int shift : {4, 8, 12})
        EXPECT_GT(matched(shift), 0.2) << "shift " << shift;
    for (int shift : {0, 16, 20})
        EXPECT_LT(matched(shift), 0.1) << "shift " << shift;
}

// Pixels differing from the background, with their greatest distance from
// the centre in world units (two pixels each; y up from the screen centre).
struct Burst
{
    int lit = 0;
    int wrong_colour = 0;
    float max_distance = 0;
};

Burst Look(FrameCapture const &f, vec2 centre)
{
    Burst burst;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
        {
            Rgb c = At(f, x, y);
            if (Near(c, kBackground, 1))
                continue;
            ++burst.lit;
            // Orange-red: red 0.8 to 1, green 0.5 to 0.8, no blue.
            if (c.r < 202 || c.g < 125 || c.g > 206 || c.b > 1)
                ++burst.wrong_colour;
            vec2 world((x + 0.5f) / 2 - 160, 120 - (y + 0.5f) / 2);
            burst.max_distance = std::max(burst.max_distance, length(world - centre));
        }
    return burst;
}

TEST_F(EffectsTest, ExplosionLightsOrangeParticlesNearItsCentreForHalfASecond)
{
    Explosion *e = new Explosion(nullptr);
    e->m_position = vec3(50, 30, 0);
    Frame(0.05f);
    Frame(0.05f);
    EXPECT_NEAR(e->m_time, 0.1f, 1e-4f);

    FrameCapture early = test::CaptureFrame("explosion-0.10s");
    Burst burst = Look(early, vec2(50, 30));
    EXPECT_GT(burst.lit, 20);
    EXPECT_EQ(burst.wrong_colour, 0);
    EXPECT_LE(burst.max_distance, 50.0f);
    // At 0.1 s the fastest particle (120 units/s) is 12 units out.
    EXPECT_LE(burst.max_distance, 14.0f);

    // A frame of no time draws the same burst again.
    Frame(0.0f);
    EXPECT_NEAR(e->m_time, 0.1f, 1e-4f);
    FrameCapture again = FrameCapture::Read(test::GlContext::Size());
    EXPECT_EQ(0, memcmp(again.Data(), early.Data(), 640 * 480 * 4));

    // Age it past the half second without drawing every frame on the way.
    e->m_time = 0.55f;
    Frame(0.05f);
    burst = Look(test::CaptureFrame("explosion-0.60s"), vec2(50, 30));
    EXPECT_EQ(burst.lit, 0);
}

TEST_F(EffectsTest, ExplosionAtTheEdgeDrawsWhatIsOnScreen)
{
    Explosion *e = new Explosion(nullptr);
    e->m_position = vec3(160, -120, 0);
    Frame(0.05f);
    Frame(0.05f);
    Burst burst = Look(test::CaptureFrame("explosion-corner"), vec2(160, -120));
    EXPECT_GT(burst.lit, 0);
    EXPECT_EQ(burst.wrong_colour, 0);
    EXPECT_LE(burst.max_distance, 14.0f);
}

TEST_F(EffectsTest, ExplosionsShareOneProgramAndDrawOverTheStars)
{
    new Starfield(nullptr);
    Frame(0.05f);
    Explosion *first = new Explosion(nullptr);
    first->m_position = vec3(-60, 0, 0);
    Frame(0.05f);

    Explosion *second = new Explosion(nullptr);
    second->m_position = vec3(60, 0, 0);
    Frame(0.05f);
    EXPECT_NEAR(first->m_time, 0.1f, 1e-4f);
    EXPECT_NEAR(second->m_time, 0.05f, 1e-4f);

    FrameCapture f = test::CaptureFrame("starfield-explosions");
    int orange = 0;
    for (int y = 200; y < 280; ++y)
        for (int x = 150; x < 490; ++x)
        {
            Rgb c = At(f, x, y);
            if (c.r >= 202 && c.b <= 1 && c.g >= 125)
                ++orange;
        }
    EXPECT_GT(orange, 20);
}

} // namespace

// The game's two full-screen effects, checked on captured frames (saved
// under <build>/test-frames/ for a person to look at). What they ask of GL
// is counted on the GL recorder in tests/unit/effects_test.cpp.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "explosion.h"
#include "fakeclock.h"
#include "frames.h"
#include "gameview.h"
#include "glcontext.h"
#include "gpu/renderer.h"
#include "gpu/shader.h"
#include "gpu/vertexbuffer.h"
#include "gpu/vertexdeclaration.h"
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

// The burst as first written: every fragment of the screen runs all 33
// particles. The game's shades a box that shrinks with the burst's age and
// skips particles too far round from the fragment; neither may change a
// pixel.
char const *const kReferenceExplosion =
    "[vert.glsl]\n"
    "#version 120\n"
    "uniform float u_time;\n"
    "attribute vec2 in_Position;\n"
    "varying vec2 pass_pos;\n"
    "vec2 screen = vec2(320.0, 240.0);\n"
    "void main(void)\n"
    "{\n"
    "    pass_pos.xy = in_Position * screen / 2.0;\n"
    "    gl_Position = vec4(in_Position, 0.0, 1.0);\n"
    "}\n"
    "[frag.glsl]\n"
    "#version 120\n"
    "#if defined GL_ES\n"
    "precision highp float;\n"
    "#endif\n"
    "uniform float u_time;\n"
    "uniform vec2 u_center;\n"
    "varying vec2 pass_pos;\n"
    "vec2 screen = vec2(320.0, 240.0);\n"
    "float rand(vec2 co)\n"
    "{\n"
    "    return fract(sin(dot(co.xy, vec2(.129898, .78233))) * 43758.5453);\n"
    "}\n"
    "void main(void)\n"
    "{\n"
    "    float part_per_rad = 128.0; //500.0 / 6.28318530718;\n"
    "    vec2 pos = pass_pos - u_center;\n"
    "    float base_angle = floor(part_per_rad * atan(pos.y, pos.x)) / part_per_rad;\n"
    "    float red = 0.0, green = 0.0, alpha = 0.0;\n"
    "    if (length(pos) > 50.0)\n"
    "        discard;\n"
    "    float angle = base_angle - 16.0 / part_per_rad;\n"
    "    for (int i = -16; i <= 16; ++i)\n"
    "    {\n"
    "        float speed = mix(30.0, 120.0, rand(vec2(angle, 0.0)));\n"
    "        float travel = speed * u_time;\n"
    "        vec2 real_pos = travel * vec2(cos(angle), sin(angle));\n"
    "        float dist = max(abs(pos.x - real_pos.x), abs(pos.y - real_pos.y));\n"
    "        if (dist <= 1.0)\n"
    "        {\n"
    "            float new_alpha = 1.0 / (1.0 + u_time * (2.0 + rand(vec2(angle, 1.0))));\n"
    "            if (new_alpha > alpha)\n"
    "            {\n"
    "                alpha = new_alpha;\n"
    "                red = mix(0.8, 1.0, rand(vec2(angle, 2.0)));\n"
    "                green = mix(0.5, 0.8, rand(vec2(angle, 3.0)));\n"
    "            }\n"
    "        }\n"
    "        angle += 1.0 / part_per_rad;\n"
    "    }\n"
    "    alpha = alpha > 0.5 ? 1.0 : 0.0;\n"
    "    gl_FragColor = vec4(red, green, 0.0, alpha);\n"
    "}\n";

// A frame of the reference burst alone, centred at `center`, `age` seconds
// old. Its shader discards every fragment more than 50 units from the
// centre, so only the square around that disc is shaded (with a pixel to
// spare): the frame is the one the whole screen's quad gives, at a small
// part of the cost on a software renderer.
FrameCapture ReferenceBurst(vec2 center, float age)
{
    static float const corners[] = {-1, 1, -1, -1, 1, -1, -1, 1, 1, -1, 1, 1};
    VertexBuffer vb(sizeof(corners));
    memcpy(vb.Lock(), corners, sizeof(corners));
    vb.Unlock();
    VertexDeclaration decl(VertexStream{{VertexType::Vec2, VertexUsage::Position}});
    Shader *shader = Shader::Create(kReferenceExplosion);
    Ticker::RunDrawTick(); // cleared
    RenderContext ctx;
    // Window pixels, two to a unit, y up from the bottom left.
    ivec2 c((int)std::lround((center.x + 160) * 2), (int)std::lround((center.y + 120) * 2));
    ctx.SetScissor(ibox2(c.x - 102, c.y - 102, c.x + 102, c.y + 102));
    shader->Bind();
    shader->SetUniform(shader->GetUniformLocation("u_time"), age);
    shader->SetUniform(shader->GetUniformLocation("u_center"), center);
    decl.SetStream(&vb, shader->GetAttribLocation(VertexUsage::Position, 0));
    decl.Draw(PrimitiveType::Triangles, 2);
    decl.Unbind();
    shader->Unbind();
    return FrameCapture::Read(test::GlContext::Size());
}

TEST_F(EffectsTest, ExplosionDrawsTheSamePixelsAsEveryParticleOverTheWholeScreen)
{
    Explosion *e = new Explosion(nullptr);
    Frame(0.0f); // builds the program
    int lit_frames = 0;
    for (vec2 center : {vec2(50, 30), vec2(160, -120), vec2(-100, 80)})
        for (float age : {0.004f, 0.02f, 0.1f, 0.2f, 0.3f, 0.4f, 0.45f, 0.49f})
        {
            e->m_position = vec3(center, 0);
            e->m_time = age;
            Frame(0.0f);
            FrameCapture game = FrameCapture::Read(test::GlContext::Size());
            FrameCapture reference = ReferenceBurst(center, age);
            EXPECT_EQ(test::DifferingPixels(game, reference), 0)
                << "centre " << center.x << ", " << center.y << ", age " << age;
            lit_frames += Look(game, center).lit > 0;
        }
    EXPECT_GE(lit_frames, 20);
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

// Both effects look through their game's camera offset (the game keeps it
// at zero) until the game cuts them loose as it goes.
TEST_F(EffectsTest, StarfieldScrollsWithItsGamesCameraOffsetUntilCutLoose)
{
    GameView game;
    // Half the clip space's width: the stars 160 pixels to the right.
    game.m_camera = vec3(0.5f, 0, 0);
    Starfield *stars = new Starfield(&game);
    for (int i = 0; i < 10; ++i)
        Frame(0.05f);
    FrameCapture moved = test::CaptureFrame("starfield-offset");
    stars->Detach();
    Frame(0.0f);
    FrameCapture still = FrameCapture::Read(test::GlContext::Size());
    int lit = 0, same = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 160; x < 640; ++x)
            if (IsStar(At(moved, x, y)))
            {
                ++lit;
                same += Near(At(moved, x, y), At(still, x - 160, y), 0);
            }
    EXPECT_GT(lit, 200);
    EXPECT_GT(same, lit * 99 / 100);
}

TEST_F(EffectsTest, ExplosionCentresOnItsGamesCameraOffsetUntilCutLoose)
{
    GameView game;
    game.m_camera = vec3(50, 30, 0);
    Explosion *e = new Explosion(&game);
    e->m_position = vec3(50, 30, 0);
    Frame(0.05f);
    Frame(0.05f);
    Burst burst = Look(test::CaptureFrame("explosion-offset"), vec2(0, 0));
    EXPECT_GT(burst.lit, 20);
    EXPECT_LE(burst.max_distance, 14.0f);
    e->Detach();
    Frame(0.0f);
    burst = Look(FrameCapture::Read(test::GlContext::Size()), vec2(50, 30));
    EXPECT_GT(burst.lit, 20);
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

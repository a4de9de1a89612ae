// What the scene, tile-set, text and picture tests on GL share beyond
// tests/support/scenesupport.h: where a world point lands in the window,
// colours read back from it, and a base test that draws through the game's
// camera.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

#include "frames.h"
#include "glcontext.h"
#include "scenesupport.h"

namespace qub::test
{

// Window pixel (from the top left) of a world point under the game camera.
inline ivec2 PixelOf(float x, float y) { return ivec2((int)(320 + 2 * x), (int)(240 - 2 * y)); }

struct Rgb
{
    int r, g, b;
};

inline Rgb At(FrameCapture const &f, ivec2 p)
{
    uint8_t const *px = f.Pixel(p.x, p.y);
    return Rgb{px[0], px[1], px[2]};
}

inline bool Near(Rgb a, Rgb b, int tol = 2)
{
    return abs(a.r - b.r) <= tol && abs(a.g - b.g) <= tol && abs(a.b - b.b) <= tol;
}

inline std::ostream &operator<<(std::ostream &os, Rgb c)
{
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// Base for tests that draw through the scene: the game camera on the stack,
// black clear colour; everything ended after the test.
class SceneGlTest : public GlTest
{
protected:
    void SetUp() override
    {
        GlTest::SetUp();
        m_camera = PushGameCamera();
        g_renderer->SetClearColor(vec4(0, 0, 0, 1));
    }

    void TearDown() override
    {
        if (m_camera)
            g_scene->PopCamera(m_camera);
        EXPECT_TRUE(DrainTicker());
    }

    void Frame()
    {
        Ticker::RunGameTick();
        Ticker::RunDrawTick();
    }

    Camera *m_camera = nullptr;
};

} // namespace qub::test

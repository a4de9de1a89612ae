// Video set-up and the draw pass around the draw groups: culling on, and
// every frame starts cleared to the renderer's clear colour. Their calls are
// checked on the GL recorder in tests/unit/video_test.cpp; the clear is
// staged for both in tests/support/drawscenarios.h.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include "drawscenarios.h"
#include "frames.h"
#include "glcontext.h"
#include "gpu/renderer.h"

using namespace qub;

namespace
{

class VideoTest : public test::GlTest
{
};

TEST_F(VideoTest, SetupLeavesCullingOnAndPolygonsFilled)
{
    // GlContext::Open ran Video::Setup.
    ASSERT_NE(g_renderer, nullptr);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    GLint pm[2];
    glGetIntegerv(GL_POLYGON_MODE, pm);
    EXPECT_EQ(pm[0], GL_FILL);
}

TEST_F(VideoTest, EveryDrawPassStartsWithAClear)
{
    test::scenario::EveryDrawPassStartsWithAClear{
        // Something on the screen from before.
        .before =
            [] {
                glClearColor(1, 1, 1, 1);
                glClear(GL_COLOR_BUFFER_BIT);
            },
        .drawn =
            [] {
                FrameCapture frame = test::CaptureFrame("cleared");
                for (ivec2 p : {ivec2(0, 0), ivec2(639, 479), ivec2(320, 240)})
                {
                    uint8_t const *px = frame.Pixel(p.x, p.y);
                    EXPECT_EQ(px[0], 0);
                    EXPECT_EQ(px[1], 255);
                    EXPECT_EQ(px[2], 0);
                }
            },
    }.Run();
}

} // namespace

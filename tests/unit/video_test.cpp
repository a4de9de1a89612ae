// Video set-up and the draw pass around the draw groups on the GL recorder:
// what the set-up sends besides the renderer's defaults, and the one clear
// that starts every draw pass. What they leave on a real driver is in
// tests/gl/video_test.cpp; the clear is staged for both in
// tests/support/drawscenarios.h.
#include <gtest/gtest.h>

#include "drawscenarios.h"
#include "glrecording.h"
#include "gpu/gl.h"
#include "gpu/renderer.h"
#include "video.h"
#include "scene.h"

using namespace qub;
using qub::test::CallsAre;
using qub::test::RecordedGl;

namespace
{

class VideoTest : public test::RecordedGlTest
{
};

TEST_F(VideoTest, SetupEndsWithCullingOnAndPolygonsFilled)
{
    Gl::Recorder::ClearCalls();
    Video::Setup(RecordedGl::Size());
    ASSERT_NE(g_renderer, nullptr);
    ASSERT_NE(g_scene, nullptr);
    Array<Gl::RecordedCall> const &calls = Gl::Recorder::Calls();
    ASSERT_GE(calls.Count(), 3);
    // After the renderer's defaults, ending with its hint.
    EXPECT_EQ(calls[calls.Count() - 3].m_function, Gl::Hint);
    EXPECT_EQ(calls[calls.Count() - 2].m_function, Gl::Enable);
    EXPECT_EQ(calls[calls.Count() - 2].Int(0), GL_CULL_FACE);
    EXPECT_EQ(calls[calls.Count() - 1].m_function, Gl::PolygonMode);
    EXPECT_EQ(calls[calls.Count() - 1].Int(0), GL_FRONT_AND_BACK);
    EXPECT_EQ(calls[calls.Count() - 1].Int(1), GL_FILL);
}

TEST_F(VideoTest, EveryDrawPassStartsWithAClear)
{
    test::scenario::EveryDrawPassStartsWithAClear{
        .drawn =
            [] {
                EXPECT_TRUE(CallsAre({{Gl::Clear, {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT}}}));
            },
    }.Run();
}

} // namespace

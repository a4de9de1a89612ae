// The lazy frame on a real driver, on the flat path and (DepthLazyFrameTest)
// the depth path: a frame read while it is held is drawn first, so the read
// gets the frame's pixels, not what the back buffer held (after a swap,
// anything). Which calls are held and when is on the recorder, in
// tests/unit/lazyframe_test.cpp.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <optional>

#include "gpu/lazyframe.h"
#include "scenetesting.h"

using namespace qub;
using test::At;
using test::Near;
using test::PixelOf;
using test::Rgb;

namespace
{

Rgb const kBlack{0, 0, 0}, kRed{255, 0, 0}, kBlue{0, 0, 255};

std::optional<FrameCapture> g_read;
bool g_wantread = false;

// Reads the frame in its draw ticks when asked, after every other group.
class Reader : public Entity
{
public:
    Reader() { m_drawgroup = DRAWGROUP_END - 1; }
    void TickDraw(float seconds) override
    {
        Entity::TickDraw(seconds);
        if (g_wantread)
            g_read = FrameCapture::Read(test::GlContext::Size());
    }
};

class LazyFrameTest : public test::SceneGlTest
{
protected:
    explicit LazyFrameTest(SceneMode mode = SceneMode::Flat) : m_data("lazy-gl"), m_mode(mode) {}

    void SetUp() override
    {
        test::SceneGlTest::SetUp();
        g_scene->PopCamera(m_camera);
        Video::Setup(test::GlContext::Size(), m_mode);
        g_renderer->SetClearColor(vec4(0, 0, 0, 1));
        m_camera = test::PushGameCamera();
        LazyFrame::Enable(true);
    }

    void TearDown() override
    {
        LazyFrame::Enable(false);
        g_read.reset();
        g_wantread = false;
        test::SceneGlTest::TearDown();
    }

    bool Drawn()
    {
        Frame();
        return !LazyFrame::End();
    }

    void ReadOfAHeldFrameGetsItsPixels();

    test::ProjectData m_data;
    SceneMode m_mode;
};

class DepthLazyFrameTest : public LazyFrameTest
{
protected:
    DepthLazyFrameTest() : LazyFrameTest(SceneMode::Depth) {}
};

void LazyFrameTest::ReadOfAHeldFrameGetsItsPixels()
{
    m_data.Write("lazy-gl-red.png", test::Picture(16, 16, {{0, 0, 16, 16, 255, 0, 0, 255}}));
    m_data.Write("lazy-gl-blue.png", test::Picture(16, 16, {{0, 0, 16, 16, 0, 0, 255, 255}}));
    test::Sprites *s = new test::Sprites(Entity::DRAWGROUP_DEFAULT);
    s->Add(new TileSet("lazy-gl-red.png", ivec2(16, 16), ivec2(0, 0)), 0, vec3(-40, 0, 0));
    s->Add(new TileSet("lazy-gl-blue.png", ivec2(16, 16), ivec2(0, 0)), 0, vec3(20, 0, 0));
    new test::Sprites(Entity::DRAWGROUP_HUD); // nothing: a group that renders nothing
    new Reader();
    bool held = false;
    for (int i = 0; i < 4 && !held; ++i)
        held = !Drawn();
    ASSERT_TRUE(held);

    // What a swap may leave in the back buffer, behind the door's back (a
    // depth buffer too near to draw through).
    glClearColor(0, 1, 0, 1);
    glClearDepth(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(0, 0, 0, 1);
    glClearDepth(1);

    g_wantread = true;
    EXPECT_TRUE(Drawn()) << "the read drew the frame";
    ASSERT_TRUE(g_read.has_value());
    auto centre = [](float x, float y) { return PixelOf(x + 8, y + 8); };
    EXPECT_TRUE(Near(At(*g_read, centre(-40, 0)), kRed)) << At(*g_read, centre(-40, 0));
    EXPECT_TRUE(Near(At(*g_read, centre(20, 0)), kBlue)) << At(*g_read, centre(20, 0));
    EXPECT_TRUE(Near(At(*g_read, PixelOf(100, 80)), kBlack)) << At(*g_read, PixelOf(100, 80));
    EXPECT_TRUE(Near(At(*g_read, PixelOf(-100, -80)), kBlack)) << At(*g_read, PixelOf(-100, -80));
}

TEST_F(LazyFrameTest, AReadOfAHeldFrameGetsTheFramesPixels) { ReadOfAHeldFrameGetsItsPixels(); }
TEST_F(DepthLazyFrameTest, AReadOfAHeldFrameGetsTheFramesPixels) { ReadOfAHeldFrameGetsItsPixels(); }

} // namespace

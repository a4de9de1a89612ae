// The GL door's frame record on the recorder: what a draw pass asks of GL,
// counted from the beginning of each draw pass (Video::BeginDraw) or from
// the last time its reader started a new one.
#include <gtest/gtest.h>

#include <vector>

#include "entity.h"
#include "glrecording.h"
#include "gpu/gl.h"
#include "gpu/renderer.h"
#include "gpu/vertexbuffer.h"
#include "scenesupport.h"
#include "ticker.h"

using namespace qub;

namespace
{

class GlFrameTest : public test::SceneRecordedTest
{
protected:
    GlFrameTest() : m_data("glframe-unit") {}

    void SetUp() override
    {
        test::SceneRecordedTest::SetUp();
        m_data.Write("glframe-a.png", test::Picture(16, 16, {{0, 0, 16, 16, 255, 0, 0, 255}}));
        m_data.Write("glframe-b.png", test::Picture(16, 16, {{0, 0, 16, 16, 0, 0, 255, 255}}));
        m_a = new TileSet("glframe-a.png", ivec2(16, 16), ivec2(0, 0));
        m_b = new TileSet("glframe-b.png", ivec2(16, 16), ivec2(0, 0));
    }

    test::ProjectData m_data;
    TileSet *m_a = nullptr;
    TileSet *m_b = nullptr;
};

TEST_F(GlFrameTest, ADrawPassCountsItsCallsDrawsBuffersTexturesAndStateChanges)
{
    test::Sprites *s = new test::Sprites(Entity::DRAWGROUP_DEFAULT);
    s->Add(m_a, 0, vec3(-20, 0, 0));
    s->Add(m_b, 0, vec3(0, 0, 0));

    // The first frame uploads both tile sets.
    Gl::Recorder::ClearCalls();
    Frame();
    Gl::FrameStats first = Gl::Frame();
    EXPECT_EQ(first.m_calls, Gl::Recorder::Calls().Count());
    EXPECT_EQ(first.m_textures_created, 2);
    EXPECT_EQ(first.m_textures_deleted, 0);
    EXPECT_EQ(first.m_draws, 2);
    EXPECT_EQ(first.m_buffers_created, 4);
    EXPECT_EQ(first.m_buffers_deleted, 0);

    // From then on: two batches of two buffers each, last frame's four
    // deleted; the alpha test on and off again.
    Gl::Recorder::ClearCalls();
    Frame();
    Gl::FrameStats f = Gl::Frame();
    EXPECT_EQ(f.m_calls, Gl::Recorder::Calls().Count());
    EXPECT_EQ(f.m_draws, 2);
    EXPECT_EQ(f.m_buffers_created, 4);
    EXPECT_EQ(f.m_buffers_deleted, 4);
    EXPECT_EQ(f.m_textures_created, 0);
    EXPECT_EQ(f.m_textures_deleted, 0);
    EXPECT_EQ(f.m_shaders_created, 0);
    EXPECT_EQ(f.m_programs_created, 0);
    EXPECT_EQ(f.m_state_changes, 2);

    // Every draw pass starts a new record.
    Frame();
    EXPECT_EQ(Gl::Frame().m_calls, f.m_calls);
    EXPECT_EQ(Gl::Frame().m_buffers_created, 4);
}

TEST_F(GlFrameTest, NewFrameGivesBackTheRecordItCloses)
{
    Gl::NewFrame();
    g_renderer->SetDepthFunc(DepthFunc::Always);
    g_renderer->SetDepthFunc(DepthFunc::Always); // the cache keeps it
    VertexBuffer *vb = new VertexBuffer(8);
    Gl::FrameStats closed = Gl::NewFrame();
    EXPECT_EQ(closed.m_state_changes, 1);
    EXPECT_EQ(closed.m_calls, 3); // glDepthFunc, glEnable, glGenBuffers
    EXPECT_EQ(closed.m_buffers_created, 1);
    EXPECT_EQ(Gl::Frame().m_calls, 0);
    EXPECT_EQ(Gl::Frame().m_state_changes, 0);
    delete vb;
    EXPECT_EQ(Gl::Frame().m_buffers_deleted, 1);
}

class HoldsBuffer : public Entity
{
public:
    HoldsBuffer() : m_buffer(new VertexBuffer(16)) {}
    ~HoldsBuffer() override { delete m_buffer; }
    VertexBuffer *m_buffer;
};

TEST_F(GlFrameTest, DeletesCountNamesNotCalls)
{
    for (int i = 0; i < 3; ++i)
        new HoldsBuffer();
    Ticker::RunGameTick();
    g_scene->PopCamera(m_camera);
    m_camera = nullptr;
    // On the game thread: the three names wait for the next draw pass,
    // which deletes them in one call.
    Ticker::Shutdown();
    Ticker::RunGameTick();
    Ticker::RunGameTick();
    Gl::ResetCounts();
    Ticker::RunDrawTick();
    EXPECT_EQ(Gl::Count(Gl::DeleteBuffers), 1);
    EXPECT_EQ(Gl::Frame().m_buffers_deleted, 3);
}

} // namespace

// The scene's batches on the GL recorder, through the game's camera: one
// draw call per run of one tile set, in list order; layers across draw
// groups; flushes with nothing queued; lines; drawing after quitting
// began. What the batches look like is in tests/gl/scene_test.cpp; the cases
// of both staged alike are in tests/support/drawscenarios.h.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawscenarios.h"
#include "glrecording.h"
#include "gpu/glfeatures.h"
#include "printers.h"
#include "scenesupport.h"
#include "texture.h"

using namespace qub;

namespace
{

enum
{
    kRedTile,
    kGreenTile,
};

class SceneBatchTest : public test::SceneRecordedTest
{
protected:
    SceneBatchTest() : m_data("scene-unit") {}

    void SetUp() override
    {
        test::SceneRecordedTest::SetUp();
        m_data.Write("scene-unit-sheet.png", test::Picture(32, 16, {
                                                                  {0, 0, 16, 16, 255, 0, 0, 255},
                                                                  {16, 0, 16, 16, 0, 255, 0, 255},
                                                              }));
        m_data.Write("scene-unit-blue.png", test::Picture(16, 16, {{0, 0, 16, 16, 0, 0, 255, 255}}));
        m_sheet = new TileSet("scene-unit-sheet.png", ivec2(16, 16), ivec2(0, 0));
        m_blue = new TileSet("scene-unit-blue.png", ivec2(16, 16), ivec2(0, 0));
        test::GroupLog::Install();
    }

    // The vertex counts of the draw calls recorded since the last clear.
    static std::vector<int> DrawnVertices()
    {
        std::vector<int> out;
        for (Gl::RecordedCall const &c : test::RecordedCalls(Gl::DrawArrays))
            out.push_back((int)c.Int(2));
        return out;
    }

    // The textures bound since the last clear, in order.
    static std::vector<int> BoundTextures()
    {
        std::vector<int> out;
        for (Gl::RecordedCall const &c : test::RecordedCalls(Gl::BindTexture))
            out.push_back((int)c.Int(1));
        return out;
    }

    test::ProjectData m_data;
    TileSet *m_sheet = nullptr;
    TileSet *m_blue = nullptr;
};

TEST_F(SceneBatchTest, EachRunOfOneTileSetIsOneDrawCallInListOrder)
{
    test::scenario::EachRunOfOneTileSetIsOneDrawCallInListOrder{
        .sheet = m_sheet,
        .blue = m_blue,
        // Two tiles of the sheet, one blue, one of the sheet again: six
        // vertices a tile, each batch with its own texture.
        .drawn =
            [&] {
                EXPECT_EQ(DrawnVertices(), (std::vector<int>{12, 6, 6}));
                GLuint sheet = m_sheet->GetTexture()->GetName(), blue = m_blue->GetTexture()->GetName();
                EXPECT_EQ(BoundTextures(), (std::vector<int>{(int)sheet, (int)blue, (int)sheet}));
            },
        .one_run = [] { EXPECT_EQ(DrawnVertices(), std::vector<int>{600}); },
    }.Run();
}

TEST_F(SceneBatchTest, ABatchSetsItsStateOnceAndPutsItBack)
{
    test::Sprites *s = new test::Sprites(Entity::DRAWGROUP_DEFAULT);
    s->Add(m_sheet, kRedTile, vec3(0, 0, 0));
    Frame();
    Gl::Recorder::ClearCalls();
    Frame();
    std::vector<Gl::Function> f = test::RecordedFunctions();
    // The depth and blend defaults already hold: only the alpha test changes,
    // on before the batch and off after it.
    std::vector<Gl::Function> const want = {
        Gl::DeleteBuffers, Gl::DeleteBuffers, // last frame's two buffers
        Gl::Clear,
        Gl::AlphaFunc, Gl::Enable, // the alpha test
        Gl::Enable,                // texturing
        Gl::UseProgram, Gl::UniformMatrix4fv, Gl::UniformMatrix4fv, Gl::UniformMatrix4fv, Gl::Uniform1i,
        Gl::GenBuffers, Gl::GenBuffers,
        Gl::BindBuffer, Gl::BufferData, Gl::BindBuffer,
        Gl::BindBuffer, Gl::BufferData, Gl::BindBuffer,
        Gl::Enable, Gl::BindTexture, Gl::Uniform2fv,
        Gl::BindBuffer, Gl::EnableVertexAttribArray, Gl::VertexAttribPointer,
        Gl::BindBuffer, Gl::EnableVertexAttribArray, Gl::VertexAttribPointer,
        Gl::DrawArrays,
        Gl::DisableVertexAttribArray, Gl::DisableVertexAttribArray, Gl::BindBuffer,
        Gl::UseProgram, Gl::Disable, // program and texturing off
        Gl::Disable,                 // the alpha test restored
    };
    EXPECT_EQ(f, want);
}

TEST_F(SceneBatchTest, AFlushWithNothingQueuedMakesNoGlCall)
{
    Frame(); // uploads
    Gl::ResetCounts();
    g_scene->Render();
    EXPECT_EQ(Gl::TotalCount(), 0);

    // A whole frame of idle groups: only the clear.
    Gl::ResetCounts();
    Ticker::RunDrawTick();
    EXPECT_EQ(Gl::TotalCount(), 1);
    EXPECT_EQ(Gl::Count(Gl::Clear), 1);
}

TEST_F(SceneBatchTest, TilesOfATileSetNotYetUploadedStillMakeTheirDrawCall)
{
    m_data.Write("scene-unit-late.png", test::Picture(16, 16, {{0, 0, 16, 16, 255, 255, 255, 255}}));
    TileSet *late = new TileSet("scene-unit-late.png", ivec2(16, 16), ivec2(0, 0));
    g_scene->AddTile(late, 0, vec3(0, 0, 0), vec2(4, 4));
    Gl::ResetCounts();
    g_scene->Render();
    EXPECT_EQ(Gl::Count(Gl::DrawArrays), 1);
    // No texture to bind yet.
    EXPECT_EQ(Gl::Count(Gl::BindTexture), 0);
}

TEST_F(SceneBatchTest, EachDrawGroupIsALayerDrawnAfterTheOnesBefore)
{
    test::Sprites *below = new test::Sprites(Entity::DRAWGROUP_DEFAULT);
    test::Sprites *above = new test::Sprites(Entity::DRAWGROUP_HUD);
    // Added first, drawn last.
    above->Add(m_sheet, kGreenTile, vec3(-40, 0, 0));
    above->Add(m_blue, 0, vec3(20, 0, -10));
    below->Add(m_sheet, kRedTile, vec3(-40, 0, 0));
    below->Add(m_sheet, kRedTile, vec3(20, 0, 0));
    Frame();

    EXPECT_EQ(test::GroupLog::Get().m_draws[Entity::DRAWGROUP_DEFAULT], 1);
    EXPECT_EQ(test::GroupLog::Get().m_draws[Entity::DRAWGROUP_HUD], 2);
    Gl::Recorder::ClearCalls();
    Frame();
    EXPECT_EQ(DrawnVertices(), (std::vector<int>{12, 6, 6}));
}

TEST_F(SceneBatchTest, LinesAreDrawnInOneCallAndThenForgotten)
{
    test::scenario::LinesAreDrawnInOneCallAndThenForgotten{
        .drawn =
            [] {
                std::vector<Gl::RecordedCall> made = test::RecordedCalls(Gl::GenBuffers);
                std::vector<Gl::RecordedCall> gone = test::RecordedCalls(Gl::DeleteBuffers);
                ASSERT_EQ(made.size(), 1u);
                ASSERT_EQ(gone.size(), 1u);
                EXPECT_EQ(made[0].m_names[0], gone[0].m_names[0]);
                // Two lines, two vertices each.
                std::vector<Gl::RecordedCall> draws = test::RecordedCalls(Gl::DrawArrays);
                ASSERT_EQ(draws.size(), 1u);
                EXPECT_EQ(draws[0].Int(0), GL_LINES);
                EXPECT_EQ(draws[0].Int(2), 4);
            },
    }.Run();
}

TEST_F(SceneBatchTest, AfterQuittingBeganOnlyCamerasStillOnTheStackDraw)
{
    test::scenario::AfterQuittingBeganOnlyCamerasStillOnTheStackDraw{.sheet = m_sheet, .camera = &m_camera}.Run();
}

} // namespace

namespace
{

// The same scene on the flat path: a window without a depth buffer, tiles
// as quads in z order from buffers kept from frame to frame.
class FlatSceneBatchTest : public SceneBatchTest
{
protected:
    void SetUp() override
    {
        SceneBatchTest::SetUp();
        g_scene->PopCamera(m_camera);
        Video::Setup(test::RecordedGl::Size(), SceneMode::Flat);
        test::GroupLog::Install();
        m_camera = test::PushGameCamera();
        Gl::Recorder::ClearCalls();
    }

    // (first quad, quad count) of the tile draws: GL_QUADS where the GL
    // has them, else indexed triangles, six indices of four bytes a quad.
    static std::vector<std::pair<int, int>> QuadDraws()
    {
        bool native = Gl::GetFeatures().m_quads;
        std::vector<std::pair<int, int>> out;
        for (Gl::RecordedCall const &c : test::RecordedCalls(native ? Gl::DrawArrays : Gl::DrawElements))
        {
            EXPECT_EQ(c.Int(0), native ? GL_QUADS : GL_TRIANGLES);
            if (native)
                out.emplace_back((int)c.Int(1) / 4, (int)c.Int(2) / 4);
            else
                out.emplace_back((int)c.Int(3) / 24, (int)c.Int(1) / 6);
        }
        EXPECT_TRUE(test::RecordedCalls(native ? Gl::DrawElements : Gl::DrawArrays).empty());
        return out;
    }
};

} // namespace

TEST_F(FlatSceneBatchTest, QuadsFromKeptBuffersWithoutDepthTest)
{
    test::Sprites *s = new test::Sprites(Entity::DRAWGROUP_DEFAULT);
    for (int i = 0; i < 3; ++i)
        s->Add(m_sheet, kRedTile, vec3(-40.0f + 20 * i, 0, 0));
    Frame(); // uploads, makes the buffers
    Gl::Recorder::ClearCalls();
    Frame();
    std::vector<Gl::Function> const want = {
        Gl::Clear,
        Gl::AlphaFunc, Gl::Enable, // the alpha test
        Gl::Enable,                // texturing
        Gl::UseProgram, Gl::UniformMatrix4fv, Gl::UniformMatrix4fv, Gl::UniformMatrix4fv, Gl::Uniform1i,
        Gl::BindBuffer, Gl::BufferData, Gl::BindBuffer, // positions, into last frame's buffer
        Gl::BindBuffer, Gl::BufferData, Gl::BindBuffer, // texture coordinates
        Gl::BindBuffer, Gl::EnableVertexAttribArray, Gl::VertexAttribPointer,
        Gl::BindBuffer, Gl::EnableVertexAttribArray, Gl::VertexAttribPointer,
        Gl::Enable, Gl::BindTexture, Gl::Uniform2fv,
        Gl::DrawArrays, // GL_QUADS: no index buffer
        Gl::DisableVertexAttribArray, Gl::DisableVertexAttribArray, Gl::BindBuffer,
        Gl::UseProgram, Gl::Disable, // program and texturing off
        Gl::Disable,                 // the alpha test restored
    };
    EXPECT_EQ(test::RecordedFunctions(), want);
    // Four vertices a tile, not six.
    std::vector<int> sizes;
    for (Gl::RecordedCall const &c : test::RecordedCalls(Gl::BufferData))
        sizes.push_back((int)c.Int(1));
    EXPECT_EQ(sizes, (std::vector<int>{3 * 4 * 3 * 4, 3 * 4 * 2 * 4}));
    EXPECT_EQ(QuadDraws(), (std::vector<std::pair<int, int>>{{0, 3}}));
    EXPECT_EQ(Gl::Frame().m_buffers_created, 0);
    EXPECT_EQ(Gl::Frame().m_buffers_deleted, 0);
}

TEST_F(FlatSceneBatchTest, EachGroupIsDrawnInZOrderThenInRunsOfOneTileSet)
{
    test::Sprites *s = new test::Sprites(Entity::DRAWGROUP_DEFAULT);
    test::Sprites *hud = new test::Sprites(Entity::DRAWGROUP_HUD);
    s->Add(m_sheet, kRedTile, vec3(-40, 0, 5));
    s->Add(m_blue, 0, vec3(-20, 0, -5));
    s->Add(m_sheet, kGreenTile, vec3(0, 0, 5));
    s->Add(m_blue, 0, vec3(20, 0, 0));
    s->Add(m_sheet, kGreenTile, vec3(40, 0, 5));
    // A later group is drawn over this one, whatever its z.
    hud->Add(m_sheet, kRedTile, vec3(0, 0, -50));
    Frame();
    Gl::Recorder::ClearCalls();
    Frame();

    GLuint sheet = m_sheet->GetTexture()->GetName(), blue = m_blue->GetTexture()->GetName();
    // Blue at -5 and 0, then the sheet's three at 5 in the order added; then
    // the HUD's group.
    EXPECT_EQ(BoundTextures(), (std::vector<int>{(int)blue, (int)sheet, (int)sheet}));
    EXPECT_EQ(QuadDraws(), (std::vector<std::pair<int, int>>{{0, 2}, {2, 3}, {0, 1}}));
    EXPECT_EQ(test::GroupLog::Get().m_draws[Entity::DRAWGROUP_DEFAULT], 2);
    EXPECT_EQ(test::GroupLog::Get().m_draws[Entity::DRAWGROUP_HUD], 1);
}

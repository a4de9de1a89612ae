#include "drawscenarios.h"

#include <gtest/gtest.h>

#include <vector>

#include "gpu/gpurelease.h"
#include "image/image.h"
#include "logcapture.h"
#include "scenesupport.h"

namespace qub::test::scenario
{

namespace
{

void Frame()
{
    Ticker::RunGameTick();
    Ticker::RunDrawTick();
}

} // namespace

void EveryDrawPassStartsWithAClear::Run() const
{
    Call(before);
    g_renderer->SetClearColor(vec4(0.0f, 1.0f, 0.0f, 1.0f));
    Mark();
    Ticker::RunDrawTick();
    EXPECT_EQ(Gl::Count(Gl::Clear), 1);
    Call(drawn);
}

void EachRunOfOneTileSetIsOneDrawCallInListOrder::Run() const
{
    Sprites *s = new Sprites(Entity::DRAWGROUP_DEFAULT);
    s->Add(sheet, 0, vec3(-40, 0, 0));
    s->Add(sheet, 1, vec3(-20, 0, 0));
    s->Add(blue, 0, vec3(0, 0, 0));
    // Over the blue one at the same depth: drawn later, so it shows.
    s->Add(sheet, 1, vec3(0, 0, 0));
    Frame(); // uploads, then draws
    Mark();
    Frame();

    GroupLog const &log = GroupLog::Get();
    EXPECT_EQ(log.m_tiles[Entity::DRAWGROUP_DEFAULT].size(), 4u);
    EXPECT_EQ(log.m_draws[Entity::DRAWGROUP_DEFAULT], 3);
    int draws = 0;
    for (int n : log.m_draws)
        draws += n;
    EXPECT_EQ(draws, 3);
    Call(drawn);

    // One tile set throughout: one call for all of it.
    s->Clear();
    for (int i = 0; i < 100; ++i)
        s->Add(sheet, i % 2, vec3(-150.0f + 3 * (float)i, -50, 0));
    Mark();
    Frame();
    EXPECT_EQ(GroupLog::Get().m_draws[Entity::DRAWGROUP_DEFAULT], 1);
    Call(one_run);
}

void LinesAreDrawnInOneCallAndThenForgotten::Run() const
{
    Frame();
    g_scene->AddLine(vec3(-100, 0.25f, 0), vec3(100, 0.25f, 0), vec4(1, 0, 0, 1));
    g_scene->AddLine(vec3(-50.25f, -100, 0), vec3(-50.25f, 100, 0), vec4(0, 1, 0, 1));
    Mark();
    Ticker::RunDrawTick();
    // Queued before the pass, drawn with the first group.
    EXPECT_EQ(GroupLog::Get().m_draws[Entity::DRAWGROUP_BEFORE], 1);
    EXPECT_EQ(g_scene->GetLines().Count(), 0);
    // The line buffer goes at once.
    EXPECT_EQ(Gl::Count(Gl::GenBuffers), Gl::Count(Gl::DeleteBuffers));
    Call(drawn);

    Gl::ResetCounts();
    Ticker::RunDrawTick();
    EXPECT_EQ(Gl::Count(Gl::DrawArrays), 0);
    Call(next);
}

void AfterQuittingBeganOnlyCamerasStillOnTheStackDraw::Run() const
{
    Sprites *s = new Sprites(Entity::DRAWGROUP_DEFAULT);
    s->Add(sheet, 0, vec3(0, 0, 0));
    Ticker::Ref(s);
    Frame();

    LogCapture log;
    Ticker::Shutdown();
    EXPECT_EQ(g_scene->GetDefaultCamera(), nullptr);
    EXPECT_EQ(g_scene->GetCamera(), *camera);
    Frame();
    EXPECT_EQ(GroupLog::Get().m_draws[Entity::DRAWGROUP_DEFAULT], 1);
    Call(drawn);

    // The game pops its camera when it goes; with none left the sprites
    // still queue, and nothing is drawn through a camera that may be dying.
    g_scene->PopCamera(*camera);
    *camera = nullptr;
    Gl::ResetCounts();
    Frame();
    EXPECT_EQ(GroupLog::Get().m_tiles[Entity::DRAWGROUP_DEFAULT].size(), 1u);
    EXPECT_EQ(Gl::Count(Gl::DrawArrays), 0);
    Call(camera_gone);

    // Everything dies without a poke: the scene's own camera went with the
    // others.
    Ticker::Unref(s);
    for (int i = 0; i < 10 && Ticker::EntityCount(); ++i)
        Frame();
    EXPECT_EQ(Ticker::EntityCount(), 0);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{});
}

void TheFirstDrawTickUploadsOnceAndGivesTheImageBack::Run() const
{
    // 3 x 2, so the texture is 4 x 2 and the rows are copied.
    write("staged-npot.png", Picture(3, 2, {{0, 0, 1, 1, 255, 0, 0, 255}, {1, 0, 2, 1, 0, 255, 0, 128},
                                            {0, 1, 3, 1, 0, 0, 255, 255}}));
    Image *image = Image::Create("staged-npot.png");
    int uses = image->RefCount();
    TileSet *ts = new TileSet("staged-npot.png");
    ts->AddTile(ibox2(0, 0, 3, 2));

    Mark();
    Frame();
    ASSERT_TRUE(ts->IsReady());
    EXPECT_EQ(Gl::Count(Gl::GenTextures), 1);
    EXPECT_EQ(Gl::Count(Gl::TexImage2D), 1);
    EXPECT_EQ(Gl::Count(Gl::TexParameteri), 2);
    // Rows of 16 bytes need no change of the row alignment.
    EXPECT_EQ(Gl::Count(Gl::PixelStorei), 0);
    EXPECT_EQ(image->RefCount(), uses);
    Texture const *t = ts->GetTexture();
    EXPECT_EQ(t->GetSize(), ivec2(4, 2));
    EXPECT_EQ(t->GetFormat(), PixelFormat::Rgba8);
    // The image in the top left, in its own byte order; the column beyond
    // it transparent black.
    std::vector<uint8_t> const texels = {255, 0, 0, 255, 0, 255, 0, 128, 0, 255, 0, 128, 0, 0, 0, 0,
                                         0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 0, 0};
    Call(uploaded, t, texels);

    // Once only: the next frame leaves the texture as it is.
    Gl::ResetCounts();
    Frame();
    EXPECT_EQ(Gl::Count(Gl::TexImage2D), 0);
    EXPECT_EQ(Gl::Count(Gl::GenTextures), 0);
    EXPECT_EQ(ts->GetTexture(), t);
    Call(again, t, texels);
}

void ADyingTileSetsTextureGoesInTheNextDrawPass::Run() const
{
    write("staged-dies.png", Picture(8, 8, {}));
    TileSet *ts = new TileSet("staged-dies.png");
    Frame(); // uploads
    GLuint name = ts->GetTexture()->GetName();
    Call(made, name);

    Gl::ResetCounts();
    Ticker::Shutdown();
    Ticker::RunGameTick(); // scheduled
    Ticker::RunGameTick(); // deleted, on the "game thread"
    EXPECT_EQ(Ticker::EntityCount(), 0);
    EXPECT_EQ(Gl::TotalCount(), 0);
    EXPECT_EQ(GpuRelease::PendingCount(), 1);
    Call(dead, name);

    Mark();
    Ticker::RunDrawTick();
    EXPECT_EQ(Gl::Count(Gl::DeleteTextures), 1);
    Call(deleted, name);
}

} // namespace qub::test::scenario

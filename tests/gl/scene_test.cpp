// The scene on GL, through the game's camera: what batches, layers across
// draw groups, the depth and alpha rules for see-through texels, mirrored
// tiles surviving culling, the camera stack, lines and drawing after
// quitting began look like. Frames are saved under <build>/test-frames/ for
// a person to look at. The draw calls these make, and those they don't, are
// counted on the GL recorder in tests/unit/scenebatch_test.cpp; the cases of
// both staged alike are in tests/support/drawscenarios.h.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawscenarios.h"
#include "printers.h"
#include "scenetesting.h"

using namespace qub;
using test::At;
using test::Fill;
using test::Near;
using test::PixelOf;
using test::Rgb;

namespace
{

Rgb const kBlack{0, 0, 0}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};

// Tiles of the test sheet.
enum
{
    kRedTile,
    kGreenTile,
    kClearTile, // alpha 0
    kFaintTile, // alpha 1/255, below the alpha test's 0.01
    kWeakTile,  // alpha 3/255, above it
    kQuadTile,  // red, green over blue, white
};

class SceneDrawTest : public test::SceneGlTest
{
protected:
    SceneDrawTest() : m_data("scene-gl") {}

    void SetUp() override
    {
        test::SceneGlTest::SetUp();
        m_data.Write("scene-sheet.png", test::Picture(96, 16, {
                                                           {0, 0, 16, 16, 255, 0, 0, 255},
                                                           {16, 0, 16, 16, 0, 255, 0, 255},
                                                           {32, 0, 16, 16, 255, 255, 255, 0},
                                                           {48, 0, 16, 16, 255, 255, 255, 1},
                                                           {64, 0, 16, 16, 255, 255, 255, 3},
                                                           {80, 0, 8, 8, 255, 0, 0, 255},
                                                           {88, 0, 8, 8, 0, 255, 0, 255},
                                                           {80, 8, 8, 8, 0, 0, 255, 255},
                                                           {88, 8, 8, 8, 255, 255, 255, 255},
                                                       }));
        m_data.Write("scene-blue.png", test::Picture(16, 16, {{0, 0, 16, 16, 0, 0, 255, 255}}));
        m_sheet = new TileSet("scene-sheet.png", ivec2(16, 16), ivec2(0, 0));
        m_blue = new TileSet("scene-blue.png", ivec2(16, 16), ivec2(0, 0));
        test::GroupLog::Install();
    }

    // The centre of a 16 x 16 tile placed at (x, y).
    static ivec2 Centre(float x, float y) { return PixelOf(x + 8, y + 8); }

    test::ProjectData m_data;
    TileSet *m_sheet = nullptr;
    TileSet *m_blue = nullptr;
};

TEST_F(SceneDrawTest, EachRunOfOneTileSetIsOneDrawCallInListOrder)
{
    test::scenario::EachRunOfOneTileSetIsOneDrawCallInListOrder{
        .sheet = m_sheet,
        .blue = m_blue,
        .drawn =
            [] {
                FrameCapture f = test::CaptureFrame("scene-batches");
                EXPECT_TRUE(Near(At(f, Centre(-40, 0)), kRed)) << At(f, Centre(-40, 0));
                EXPECT_TRUE(Near(At(f, Centre(-20, 0)), kGreen)) << At(f, Centre(-20, 0));
                EXPECT_TRUE(Near(At(f, Centre(0, 0)), kGreen)) << At(f, Centre(0, 0));
                // A 16-unit tile is 32 pixels: its last column and row are in,
                // the next ones out.
                ivec2 tl = PixelOf(-40, 16);
                EXPECT_TRUE(Near(At(f, tl), kRed));
                EXPECT_TRUE(Near(At(f, tl + ivec2(31, 31)), kRed));
                EXPECT_TRUE(Near(At(f, tl + ivec2(-1, 0)), kBlack));
                EXPECT_TRUE(Near(At(f, tl + ivec2(0, 32)), kBlack));
            },
    }.Run();
}

TEST_F(SceneDrawTest, TilesOfATileSetNotYetUploadedCollapseToNothing)
{
    m_data.Write("scene-late.png", test::Picture(16, 16, {{0, 0, 16, 16, 255, 255, 255, 255}}));
    TileSet *late = new TileSet("scene-late.png", ivec2(16, 16), ivec2(0, 0));
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    g_scene->AddTile(late, 0, vec3(0, 0, 0), vec2(4, 4));
    g_scene->Render();
    FrameCapture f = FrameCapture::Read(test::GlContext::Size());
    EXPECT_TRUE(Near(At(f, Centre(0, 0)), kBlack));
    EXPECT_TRUE(Near(At(f, PixelOf(32, 32)), kBlack));
}

TEST_F(SceneDrawTest, EachDrawGroupIsALayerOverTheOnesBefore)
{
    test::Sprites *below = new test::Sprites(Entity::DRAWGROUP_DEFAULT);
    test::Sprites *above = new test::Sprites(Entity::DRAWGROUP_HUD);
    // Added first, drawn last.
    above->Add(m_sheet, kGreenTile, vec3(-40, 0, 0));
    above->Add(m_blue, 0, vec3(20, 0, -10));
    below->Add(m_sheet, kRedTile, vec3(-40, 0, 0));
    below->Add(m_sheet, kRedTile, vec3(20, 0, 0));
    Frame();

    FrameCapture f = test::CaptureFrame("scene-layers");
    // Equal depth: the later layer wins.
    EXPECT_TRUE(Near(At(f, Centre(-40, 0)), kGreen)) << At(f, Centre(-40, 0));
    // Farther: the earlier layer's depth keeps it out.
    EXPECT_TRUE(Near(At(f, Centre(20, 0)), kRed)) << At(f, Centre(20, 0));
}

TEST_F(SceneDrawTest, SeeThroughTexelsWriteNoDepth)
{
    test::Sprites *front = new test::Sprites(Entity::DRAWGROUP_DEFAULT);
    test::Sprites *back = new test::Sprites(Entity::DRAWGROUP_HUD);
    float const x[] = {-60, -20, 20};
    int const tiles[] = {kClearTile, kFaintTile, kWeakTile};
    for (int i = 0; i < 3; ++i)
    {
        front->Add(m_sheet, tiles[i], vec3(x[i], 0, 10));
        back->Add(m_sheet, kRedTile, vec3(x[i], 0, 0));
    }
    Frame();
    FrameCapture f = test::CaptureFrame("scene-alpha");
    // Alpha 0: discarded by the shader.
    EXPECT_TRUE(Near(At(f, Centre(-60, 0)), kRed)) << At(f, Centre(-60, 0));
    // Alpha 1/255: rejected by the alpha test.
    EXPECT_TRUE(Near(At(f, Centre(-20, 0)), kRed)) << At(f, Centre(-20, 0));
    // Alpha 3/255 passes both: it writes depth and hides what is behind,
    // showing almost nothing itself.
    EXPECT_TRUE(Near(At(f, Centre(20, 0)), kBlack, 4)) << At(f, Centre(20, 0));
}

TEST_F(SceneDrawTest, NegativeScalesMirrorAndStillFaceTheCamera)
{
    test::Sprites *s = new test::Sprites(Entity::DRAWGROUP_DEFAULT);
    s->Add(m_sheet, kQuadTile, vec3(-80, 0, 0), vec2(1, 1));
    s->Add(m_sheet, kQuadTile, vec3(-20, 0, 0), vec2(-1, 1));  // covers -36..-20
    s->Add(m_sheet, kQuadTile, vec3(20, 16, 0), vec2(1, -1));  // covers y 0..16
    s->Add(m_sheet, kQuadTile, vec3(96, 16, 0), vec2(-1, -1)); // covers 80..96
    Frame();
    FrameCapture f = test::CaptureFrame("scene-mirrors");

    struct Case
    {
        float x; // left edge of what the tile covers
        Rgb tl, tr, bl, br;
    } const cases[] = {
        {-80, kRed, kGreen, kBlue, kWhite},
        {-36, kGreen, kRed, kWhite, kBlue},
        {20, kBlue, kWhite, kRed, kGreen},
        {80, kWhite, kBlue, kGreen, kRed},
    };
    for (Case const &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "tile at x " << c.x);
        EXPECT_TRUE(Near(At(f, PixelOf(c.x + 4, 12)), c.tl)) << At(f, PixelOf(c.x + 4, 12));
        EXPECT_TRUE(Near(At(f, PixelOf(c.x + 12, 12)), c.tr)) << At(f, PixelOf(c.x + 12, 12));
        EXPECT_TRUE(Near(At(f, PixelOf(c.x + 4, 4)), c.bl)) << At(f, PixelOf(c.x + 4, 4));
        EXPECT_TRUE(Near(At(f, PixelOf(c.x + 12, 4)), c.br)) << At(f, PixelOf(c.x + 12, 4));
    }
}

// The value the tile shader's u_projection holds now.
mat4 ProjectionUniform()
{
    GLuint program = Shader::Create(Scene::TileShaderSource())->GetProgram();
    mat4 m;
    glGetUniformfv(program, glGetUniformLocation(program, "u_projection"), &m[0].x);
    return m;
}

bool Same(mat4 const &a, mat4 const &b) { return memcmp(&a, &b, sizeof(mat4)) == 0; }

TEST_F(SceneDrawTest, TheCameraOnTopOfTheStackDrawsEverything)
{
    test::Sprites *s = new test::Sprites(Entity::DRAWGROUP_DEFAULT);
    s->Add(m_sheet, kRedTile, vec3(0, 0, 0));
    // Inside the tile under the game camera (320..352), outside it when the
    // field is twice as large (320..336).
    ivec2 probe(345, 230);

    Frame();
    EXPECT_TRUE(Same(ProjectionUniform(), m_camera->GetProjection()));
    EXPECT_TRUE(Near(At(FrameCapture::Read(test::GlContext::Size()), probe), kRed));

    Camera *wide = new Camera();
    wide->SetView(mat4::identity);
    wide->SetProjection(mat4::ortho(-320, 320, -240, 240, -100, 100));
    g_scene->PushCamera(wide);
    Frame();
    EXPECT_TRUE(Same(ProjectionUniform(), wide->GetProjection()));
    EXPECT_TRUE(Near(At(FrameCapture::Read(test::GlContext::Size()), probe), kBlack));

    g_scene->PopCamera(wide);
    Frame();
    EXPECT_TRUE(Same(ProjectionUniform(), m_camera->GetProjection()));
    EXPECT_TRUE(Near(At(FrameCapture::Read(test::GlContext::Size()), probe), kRed));
}

TEST_F(SceneDrawTest, LinesAreDrawnInOneCallAndThenForgotten)
{
    test::scenario::LinesAreDrawnInOneCallAndThenForgotten{
        .drawn =
            [] {
                FrameCapture f = test::CaptureFrame("scene-lines");
                auto red_near = [&](int x, int y) {
                    return Near(At(f, ivec2(x, y)), kRed) || Near(At(f, ivec2(x, y + 1)), kRed) ||
                           Near(At(f, ivec2(x, y - 1)), kRed);
                };
                EXPECT_TRUE(red_near(PixelOf(60, 0).x, 239));
                EXPECT_TRUE(red_near(PixelOf(-60, 0).x, 239));
                EXPECT_FALSE(red_near(PixelOf(110, 0).x, 239));
                ivec2 g = PixelOf(-50.25f, 50);
                EXPECT_TRUE(Near(At(f, g), kGreen) || Near(At(f, g + ivec2(1, 0)), kGreen) ||
                            Near(At(f, g - ivec2(1, 0)), kGreen));
            },
        // Forgotten: the next frame shows none of them.
        .next =
            [] {
                FrameCapture next = FrameCapture::Read(test::GlContext::Size());
                for (int y = 238; y <= 240; ++y)
                    EXPECT_TRUE(Near(At(next, ivec2(PixelOf(60, 0).x, y)), kBlack)) << y;
            },
    }.Run();
}

TEST_F(SceneDrawTest, AfterQuittingBeganOnlyCamerasStillOnTheStackDraw)
{
    auto centre = [] { return At(FrameCapture::Read(test::GlContext::Size()), Centre(0, 0)); };
    test::scenario::AfterQuittingBeganOnlyCamerasStillOnTheStackDraw{
        .sheet = m_sheet,
        .camera = &m_camera,
        .drawn = [&] { EXPECT_TRUE(Near(centre(), kRed)); },
        .camera_gone = [&] { EXPECT_TRUE(Near(centre(), kBlack)); },
    }.Run();
}

} // namespace

// The flat path (no depth test, z-sorted quads) against the depth path, on
// a scene whose z agrees with its draw groups: overlaps at other z in
// either order, equal z, mirrored tiles, see-through texels, two tile
// sets, lines. Every pixel must match.
TEST_F(SceneDrawTest, TheFlatPathDrawsWhatTheDepthPathDraws)
{
    auto stage = [this] {
        test::Sprites *s = new test::Sprites(Entity::DRAWGROUP_DEFAULT);
        test::Sprites *hud = new test::Sprites(Entity::DRAWGROUP_HUD);
        s->Add(m_sheet, kRedTile, vec3(-60, 0, 10)); // near, added first
        s->Add(m_blue, 0, vec3(-52, 4, 0), vec2(2, 2));
        s->Add(m_sheet, kGreenTile, vec3(-30, -8, 0)); // equal z: the later wins
        s->Add(m_sheet, kRedTile, vec3(-24, -4, 0));
        s->Add(m_sheet, kQuadTile, vec3(30, 16, 3), vec2(-1, -1));
        s->Add(m_sheet, kClearTile, vec3(26, 0, 20));
        s->Add(m_sheet, kWeakTile, vec3(60, 0, -20)); // far under a near one
        s->Add(m_blue, 0, vec3(64, 4, 5));
        hud->Add(m_sheet, kGreenTile, vec3(0, 40, 50), vec2(3, 1));
        hud->Add(m_blue, 0, vec3(10, 44, 60));
        Frame(); // uploads the tile sets
        g_scene->AddLine(vec3(-100, -50, 0), vec3(100, 60, 0), vec4(1, 1, 0, 1));
        Frame();
        return test::CaptureFrame("scene-path");
    };
    FrameCapture depth = stage();
    g_scene->PopCamera(m_camera);
    ASSERT_TRUE(test::DrainTicker());

    // The same again on a flat scene.
    test::GlContext::ResetState();
    Video::Setup(test::GlContext::Size(), SceneMode::Flat);
    g_renderer->SetClearColor(vec4(0, 0, 0, 1));
    m_camera = test::PushGameCamera();
    m_sheet = new TileSet("scene-sheet.png", ivec2(16, 16), ivec2(0, 0));
    m_blue = new TileSet("scene-blue.png", ivec2(16, 16), ivec2(0, 0));
    FrameCapture flat = stage();

    EXPECT_EQ(test::DifferingPixels(depth, flat), 0);
    EXPECT_TRUE(Near(At(flat, Centre(-60, 0)), kRed)) << "the near tile added first stays on top";
    EXPECT_TRUE(Near(At(flat, PixelOf(-18, 2)), kRed)) << "equal z: the later tile";
}

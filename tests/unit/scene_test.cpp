// The scene without GL: its own camera, the camera stack with its
// references, what it checks, the shader texts, and letting its camera go
// when quitting begins. Drawing is in tests/gl/scene_test.cpp.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "assertline.h"
#include "base/hash.h"
#include "camera.h"
#include "gpu/gl.h"
#include "video.h"
#include "imagefixtures.h"
#include "scene.h"
#include "ticker.h"
#include "tickerdrain.h"
#include "tileset.h"

using namespace qub;

namespace
{

class SceneTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Ticker::ResetForTest();
        m_scene = new Scene(640, 480);
    }

    void TearDown() override
    {
        m_scene->ReleaseDefaultCamera();
        delete m_scene;
        EXPECT_TRUE(test::DrainGameTicks(4));
    }

    Scene *m_scene = nullptr;
};

TEST_F(SceneTest, ItsOwnCameraCoversTheWindowAndIsHeldOnce)
{
    Camera *own = m_scene->GetDefaultCamera();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(m_scene->GetCamera(), own);
    EXPECT_EQ(m_scene->GetCameraCount(), 1);
    EXPECT_EQ(own->RefCount(), 1);
    EXPECT_FALSE(own->IsAutoreleased());
    mat4 want = mat4::ortho(0, 640, 0, 480, -1000, 1000);
    mat4 got = own->GetProjection();
    EXPECT_EQ(memcmp(&got, &want, sizeof(mat4)), 0);
    // The view stays the construction default.
    EXPECT_NEAR(own->m_position.y, 50.0f, 1e-4f);
}

TEST_F(SceneTest, TheTopOfTheStackIsTheCameraPushedLast)
{
    Camera *own = m_scene->GetDefaultCamera();
    Camera *a = new Camera();
    Camera *b = new Camera();

    m_scene->PushCamera(a);
    EXPECT_EQ(m_scene->GetCamera(), a);
    EXPECT_EQ(a->RefCount(), 1); // the push took over the autorelease one
    EXPECT_FALSE(a->IsAutoreleased());

    // Twice the same camera, popped once: the upper entry goes, one
    // reference stays with the scene.
    m_scene->PushCamera(b);
    m_scene->PushCamera(a);
    // Each pop below gives a reference back; one too few would be fatal.
    ASSERT_EQ(a->RefCount(), 2);
    EXPECT_EQ(m_scene->GetCameraCount(), 4);
    m_scene->PopCamera(a);
    ASSERT_EQ(a->RefCount(), 1);
    EXPECT_EQ(m_scene->GetCamera(), b);
    EXPECT_EQ(m_scene->GetCameraCount(), 3);

    // Popping from the middle keeps the order of the others.
    m_scene->PopCamera(a);
    EXPECT_EQ(a->RefCount(), 0);
    EXPECT_EQ(m_scene->GetCamera(), b);
    m_scene->PopCamera(b);
    EXPECT_EQ(m_scene->GetCamera(), own);
    EXPECT_EQ(m_scene->GetCameraCount(), 1);
}

TEST_F(SceneTest, ProgrammingErrorsStopTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Camera *stranger = new Camera();
    EXPECT_DEATH(m_scene->PopCamera(stranger),
                 "ERROR: assertion at scene:[0-9]+: trying to pop a nonexistent camera from the scene\n");

    test::DataDirs dirs("scene");
    dirs.Write(0, "scene-one.png", test::MakeRgbaPng(4, 4, std::vector<uint8_t>(64, 255)));
    TileSet *ts = new TileSet("scene-one.png");
    ts->AddTile(ibox2(0, 0, 4, 4));
    m_scene->AddTile(ts, 0, vec3::zero, vec2(1, 1));
    EXPECT_EQ(m_scene->GetTiles().Count(), 1);
    EXPECT_DEATH(m_scene->AddTile(ts, 1, vec3::zero, vec2(1, 1)),
                 test::AssertPattern("scene.cpp", "id < tileset->GetTileCount()"));
    // Nothing drawn here: drop the queue through a render without camera.
    m_scene->ReleaseDefaultCamera();
    m_scene->Render();
}

TEST_F(SceneTest, AddedTilesAndLinesWaitInOrderForTheRender)
{
    test::DataDirs dirs("scene");
    dirs.Write(0, "scene-two.png", test::MakeRgbaPng(8, 4, std::vector<uint8_t>(128, 255)));
    TileSet *ts = new TileSet("scene-two.png", ivec2(4, 4), ivec2(0, 0));
    m_scene->AddTile(ts, 1, vec3(1, 2, 3), vec2(-1, 2));
    m_scene->AddTile(ts, 0, vec3(4, 5, 6), vec2(1, 1));
    m_scene->AddLine(vec3(0, 0, 0), vec3(1, 1, 1), vec4(1, 0, 0, 1));

    Array<Scene::TileRecord> const &tiles = m_scene->GetTiles();
    ASSERT_EQ(tiles.Count(), 2);
    EXPECT_EQ(tiles[0].m_tileset, ts);
    EXPECT_EQ(tiles[0].m_id, 1);
    EXPECT_TRUE(tiles[0].m_pos == vec3(1, 2, 3));
    EXPECT_TRUE(tiles[0].m_scale == vec2(-1, 2));
    EXPECT_EQ(tiles[1].m_id, 0);
    ASSERT_EQ(m_scene->GetLines().Count(), 1);
    EXPECT_TRUE(m_scene->GetLines()[0].m_color == vec4(1, 0, 0, 1));

    // With no camera left (quitting), a render draws nothing and empties
    // both lists.
    m_scene->ReleaseDefaultCamera();
    Gl::ResetCounts();
    m_scene->Render();
    EXPECT_EQ(Gl::TotalCount(), 0);
    EXPECT_EQ(m_scene->GetTiles().Count(), 0);
    EXPECT_EQ(m_scene->GetLines().Count(), 0);
}

TEST_F(SceneTest, QuittingLetsItsOwnCameraDieWithTheRest)
{
    Scene *program = g_scene;
    g_scene = m_scene;
    Video::InstallDrawHooks();

    Camera *own = m_scene->GetDefaultCamera();
    Camera *game = new Camera();
    m_scene->PushCamera(game);
    Ticker::RunGameTick();

    Ticker::Shutdown();
    // The game's camera stays on top until its owner pops it.
    EXPECT_EQ(m_scene->GetDefaultCamera(), nullptr);
    EXPECT_EQ(m_scene->GetCamera(), game);
    EXPECT_EQ(m_scene->GetCameraCount(), 1);
    EXPECT_EQ(own->RefCount(), 0);
    m_scene->PopCamera(game);
    EXPECT_EQ(m_scene->GetCamera(), nullptr);

    // Both die two game ticks later, no poke needed.
    Ticker::RunGameTick();
    Ticker::RunGameTick();
    EXPECT_EQ(Ticker::EntityCount(), 0);
    // A second Shutdown finds nothing more to let go.
    Ticker::Shutdown();
    EXPECT_EQ(m_scene->GetCameraCount(), 0);

    g_scene = program;
    Ticker::ResetForTest();
}

TEST(SceneShadersTest, TheTwoSourcesAreExactlyTheEnginesTexts)
{
    struct Case
    {
        char const *name;
        char const *text;
        size_t length;
        uint32_t crc;
    } const cases[] = {
        {"tile", Scene::TileShaderSource(), 1397, 0x5f9a8a63u},
        {"line", Scene::LineShaderSource(), 892, 0xa0920b36u},
    };
    for (Case c : cases)
    {
        EXPECT_EQ(strlen(c.text), c.length) << c.name;
        EXPECT_EQ(Crc32(c.text), c.crc) << c.name;
        EXPECT_EQ(c.text[strlen(c.text) - 1], '\n') << c.name;
        EXPECT_EQ(strchr(c.text, '\t'), nullptr) << c.name;
        EXPECT_EQ(strstr(c.text, "\r"), nullptr) << c.name;
        EXPECT_NE(strstr(c.text, "\n                * vec4(in_Position, 1.0);\n"), nullptr) << c.name;
    }
}

} // namespace

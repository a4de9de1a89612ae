// What the game puts on screen: its sprites queued on the scene 9 units
// left of and below their positions, nothing for dead things or for things
// outliving their game, and the HUD's title frame on black.
#include <gtest/gtest.h>

#include <vector>

#include "brevandor.h"
#include "dict.h"
#include "gametestaccess.h"
#include "fakeclock.h"
#include "frames.h"
#include "game.h"
#include "glcontext.h"
#include "video.h"
#include "input/inputdevice.h"
#include "input/keys.h"
#include "scene.h"
#include "system.h"
#include "thing.h"
#include "ticker.h"
#include "tickerdrain.h"
#include "tileset.h"
#include "wave.h"

using namespace qub;

namespace
{

// The tiles the ordinary entities' draw group queued in the last frame.
std::vector<Scene::TileRecord> g_sprites;

void RecordThenRender(int group)
{
    if (group == Entity::DRAWGROUP_DEFAULT)
    {
        Array<Scene::TileRecord> const &tiles = g_scene->GetTiles();
        g_sprites.assign(tiles.begin(), tiles.end());
    }
    Video::DrawGroupDone(group);
}

class GameDrawTest : public test::GlTest, protected GameTestAccess
{
protected:
    void SetUp() override
    {
        test::GlTest::SetUp();
        String dir = QUB_SOURCE_DIR "games/brevandor/";
        char arg0[] = QUB_BINARY_DIR "test";
        char *argv[] = {arg0, nullptr};
        System::Init(1, argv, dir, dir, "");
        Ticker::SetDrawHooks(Video::BeginDraw, RecordThenRender);
        m_keyboard = Keys::CreateKeyboard();
    }

    void TearDown() override
    {
        // A test that stopped early still holds its game.
        if (m_game)
        {
            Ticker::Unref(m_game);
            for (int i = 0; i < 5; ++i)
                Frame();
        }
        EXPECT_TRUE(test::DrainTicker());
        Video::InstallDrawHooks();
        delete m_keyboard;
        System::ResetForTest();
    }

    void Frame()
    {
        m_clock.Advance(1.0 / 16.0);
        Ticker::RunGameTick();
        Ticker::RunDrawTick();
    }

    static int Queued(TileSet *tiles, int id, vec3 pos)
    {
        int n = 0;
        for (Scene::TileRecord const &r : g_sprites)
            if (r.m_tileset == tiles && r.m_id == id && r.m_pos == pos && r.m_scale == vec2(1, 1))
                ++n;
        return n;
    }

    test::FakeClock m_clock;
    InputDevice *m_keyboard = nullptr;
    Game *m_game = nullptr;
    TileSet *m_tiles = nullptr;
};

TEST_F(GameDrawTest, ThingsQueueTheirTileNineUnitsDownAndLeft)
{
    Game *game = m_game = new Game();
    Ticker::Ref(game);
    m_tiles = Tiles(game);
    Frame(); // everything joins; the opening V is spawned
    Frame();
    ASSERT_EQ(Waves(game).Count(), 1);
    Wave *wave = Waves(game)[0];
    ASSERT_EQ(Things(wave).Count(), 9);

    Thing *shot = new Thing(game->View(), 5);
    shot->m_position = vec3(10, 20, 20);
    Shots(game).Push(shot);
    Ticker::Ref(shot);
    Thing *gone = new Thing(game->View(), 6);
    gone->m_position = vec3(-50, 0, 0);
    gone->m_dead = true;
    Pickups(game).Push(gone);
    Ticker::Ref(gone);
    Things(wave)[0]->m_dead = true;
    Frame();

    vec3 offset(9, 9, 0);
    EXPECT_EQ(Queued(m_tiles, 0, vec3(0, -96, 20) - offset), 1);
    EXPECT_EQ(Queued(m_tiles, shot->m_tile, shot->m_position - offset), 1);
    for (int i = 1; i < 9; ++i)
    {
        Thing *e = Things(wave)[i];
        EXPECT_EQ(Queued(m_tiles, e->m_tile, e->m_position - offset), 1) << i;
    }
    // Ship, shot and eight live enemies; the dead pickup and enemy are not
    // drawn.
    EXPECT_EQ(g_sprites.size(), 10u);

    // The things and the wave outlive the game by some ticks; none of them
    // draws any more once it is deleted. (In the first frame it is only
    // scheduled, and still draws through its things.)
    Ticker::Unref(game);
    m_game = nullptr;
    Frame();
    for (int i = 0; i < 4; ++i)
    {
        Frame();
        EXPECT_EQ(g_sprites.size(), 0u) << "frame " << i;
    }
}

TEST_F(GameDrawTest, TitleStandsOnBlack)
{
    new Brevandor();
    Frame(); // the HUD joins and fills its lines
    Frame(); // the clear colour is black from here on
    FrameCapture f = test::CaptureFrame("game-title");
    auto lit = [&](int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
            {
                uint8_t const *p = f.Pixel(x, y);
                if (p[0] || p[1] || p[2])
                    ++n;
            }
        return n;
    };
    // Window rows from the top: world y maps to 240 - 2 y.
    EXPECT_GT(lit(240, 150, 400, 185), 50);  // "BREVANDOR" on y = 30
    EXPECT_GT(lit(0, 20, 320, 45), 50);      // "SCORE 00000000" on y = 100
    EXPECT_GT(lit(320, 20, 640, 45), 50);    // "HIGH 00000000"
    EXPECT_EQ(lit(0, 300, 640, 335), 0);     // line 3, y = -46.5, stays empty
    EXPECT_EQ(lit(0, 50, 640, 140), 0);      // nothing but black above the title
}

} // namespace

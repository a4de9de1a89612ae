// The lazy frame on the GL recorder, through the scene and the draw pass as
// the program has them (the flat path, and the depth path in
// DepthLazyFrameTest): a frame that repeats the one on screen makes no GL
// call; any change draws it; GL work of a draw tick, and a read of the
// frame, meet the held clear and renders first, in order, with the calls
// of a frame never held; damage and the safety net draw; off (the default)
// every frame is drawn. The pixels of a read in a held frame are checked on
// a real driver in tests/gl/lazyframe_test.cpp.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "glrecording.h"
#include "gpu/framecapture.h"
#include "gpu/lazyframe.h"
#include "printers.h"
#include "scenesupport.h"

using namespace qub;

namespace
{

// Runs a function in its draw ticks, in its draw group.
class DrawTickDoes : public Entity
{
public:
    DrawTickDoes(int drawgroup, std::function<void()> does) : m_does(std::move(does)) { m_drawgroup = drawgroup; }
    void TickDraw(float seconds) override
    {
        Entity::TickDraw(seconds);
        m_does();
    }

private:
    std::function<void()> m_does;
};

class LazyFrameTest : public test::SceneRecordedTest
{
protected:
    explicit LazyFrameTest(SceneMode mode = SceneMode::Flat) : m_data("lazy-unit"), m_mode(mode) {}

    void SetUp() override
    {
        test::SceneRecordedTest::SetUp();
        g_scene->PopCamera(m_camera);
        Video::Setup(test::RecordedGl::Size(), m_mode);
        m_camera = test::PushGameCamera();
        g_renderer->SetClearColor(vec4(0, 0, 0, 1));
        m_data.Write("lazy-unit-red.png", test::Picture(16, 16, {{0, 0, 16, 16, 255, 0, 0, 255}}));
        m_data.Write("lazy-unit-blue.png", test::Picture(16, 16, {{0, 0, 16, 16, 0, 0, 255, 255}}));
        m_red = new TileSet("lazy-unit-red.png", ivec2(16, 16), ivec2(0, 0));
        m_blue = new TileSet("lazy-unit-blue.png", ivec2(16, 16), ivec2(0, 0));
        // Whatever the tiles use: a tile set that dies frees its texture, a
        // frame drawn for that.
        Ticker::Ref(m_red);
        Ticker::Ref(m_blue);
        m_sprites = new test::Sprites(Entity::DRAWGROUP_DEFAULT);
        m_sprites->Add(m_red, 0, vec3(-40, 0, 0));
        m_sprites->Add(m_blue, 0, vec3(20, 0, 0));
        m_hud = new test::Sprites(Entity::DRAWGROUP_HUD);
        m_hud->Add(m_red, 0, vec3(0, 100, 0));
        LazyFrame::Enable(true);
    }

    void TearDown() override
    {
        LazyFrame::Enable(false);
        Ticker::Unref(m_red);
        Ticker::Unref(m_blue);
        test::SceneRecordedTest::TearDown();
    }

    // One frame as the native main loop turns it; true when it was drawn
    // (and would be shown).
    bool Drawn()
    {
        Gl::Recorder::ClearCalls();
        Ticker::RunGameTick();
        Ticker::RunDrawTick();
        return !LazyFrame::End();
    }

    // Frames until one is held: the screen then holds a frame made of the
    // scene's work alone (the first frames upload the textures).
    void Settle()
    {
        for (int i = 0; i < 4; ++i)
            if (!Drawn())
                return;
        FAIL() << "no frame held";
    }

    // Where the nth call to `which` is in f; -1 when there is none.
    static int Index(std::vector<Gl::Function> const &f, Gl::Function which, int nth = 0)
    {
        for (int i = 0; i < (int)f.size(); ++i)
            if (f[i] == which && nth-- == 0)
                return i;
        return -1;
    }

    // The nth draw call (quads or indexed triangles, as the GL has them).
    static int Draw(std::vector<Gl::Function> const &f, int nth = 0)
    {
        for (int i = 0; i < (int)f.size(); ++i)
            if ((f[i] == Gl::DrawArrays || f[i] == Gl::DrawElements) && nth-- == 0)
                return i;
        return -1;
    }

    // The clear starts the frame: only the depth path's freeing of the last
    // drawn frame's buffers comes before it.
    static ::testing::AssertionResult ClearedFirst(std::vector<Gl::Function> const &f)
    {
        int clear = Index(f, Gl::Clear);
        if (clear < 0)
            return ::testing::AssertionFailure() << "no clear";
        for (int i = 0; i < clear; ++i)
            if (f[i] != Gl::DeleteBuffers)
                return ::testing::AssertionFailure() << "call " << i << " before the clear: " << Gl::Name(f[i]);
        return ::testing::AssertionSuccess();
    }

    // The calls since the last ClearCalls, one a line, without what differs
    // between two frames that draw alike: buffer names, addresses.
    static std::vector<std::string> Sequence()
    {
        std::vector<std::string> out;
        for (Gl::RecordedCall const &c : Gl::Recorder::Calls())
        {
            std::ostringstream line;
            line << Gl::Name(c.m_function);
            switch (c.m_function)
            {
            case Gl::GenBuffers:
            case Gl::DeleteBuffers:
            case Gl::BindBuffer:
            case Gl::VertexAttribPointer:
            case Gl::UniformMatrix4fv:
            case Gl::Uniform2fv:
                break;
            case Gl::BufferData:
                line << " " << c.Int(1);
                break;
            default:
                for (int i = 0; i < c.m_argc; ++i)
                    line << " " << c.m_args[i];
            }
            out.push_back(line.str());
        }
        return out;
    }

    // The tests of both paths.
    void RepeatsMakeNoGlCall();
    void AnythingThatChangesDraws();
    void GlWorkMeetsTheHeldWorkFirst();
    void HeldWorkPlaysAsWithoutTheLazyFrame();

public:
    // Open to the table of changes below.
    test::ProjectData m_data;
    TileSet *m_red = nullptr;
    TileSet *m_blue = nullptr;
    test::Sprites *m_sprites = nullptr;
    test::Sprites *m_hud = nullptr;
    Camera *Cam() const { return m_camera; }

private:
    SceneMode m_mode;
};

class DepthLazyFrameTest : public LazyFrameTest
{
protected:
    DepthLazyFrameTest() : LazyFrameTest(SceneMode::Depth) {}
};

void LazyFrameTest::RepeatsMakeNoGlCall()
{
    Settle();
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_FALSE(Drawn()) << "frame " << i;
        EXPECT_TRUE(test::RecordedFunctions().empty());
        EXPECT_EQ(Gl::Frame().m_calls, 0);
    }
    EXPECT_EQ(LazyFrame::Skipped(), 6);
}

TEST_F(LazyFrameTest, AFrameThatRepeatsTheScreenMakesNoGlCall) { RepeatsMakeNoGlCall(); }
TEST_F(DepthLazyFrameTest, AFrameThatRepeatsTheScreenMakesNoGlCall) { RepeatsMakeNoGlCall(); }

void LazyFrameTest::AnythingThatChangesDraws()
{
    struct Case
    {
        char const *what;
        std::function<void(LazyFrameTest &)> change;
    };
    std::vector<Case> const cases = {
        {"a tile moved", [](LazyFrameTest &t) { t.m_sprites->m_tiles[0].m_pos.x += 1; }},
        {"a tile scaled", [](LazyFrameTest &t) { t.m_sprites->m_tiles[1].m_scale.y = 2; }},
        {"another tile of the same tile set",
         [](LazyFrameTest &t) { t.m_sprites->m_tiles[0].m_id = t.m_red->AddTile(ibox2(0, 0, 8, 8)); }},
        {"a tile of another tile set, the same size",
         [](LazyFrameTest &t) {
             Ticker::Ref(t.m_blue);
             Ticker::Unref(t.m_hud->m_tiles[0].m_tileset);
             t.m_hud->m_tiles[0].m_tileset = t.m_blue;
         }},
        {"a tile of a new tile set of the same picture (its own texture)",
         [](LazyFrameTest &t) {
             Scene::TileRecord &tile = t.m_sprites->m_tiles[1];
             Ticker::Unref(tile.m_tileset);
             tile.m_tileset = new TileSet("lazy-unit-blue.png", ivec2(16, 16), ivec2(0, 0));
             Ticker::Ref(tile.m_tileset);
         }},
        {"the same tiles in another order",
         [](LazyFrameTest &t) { std::swap(t.m_sprites->m_tiles[0], t.m_sprites->m_tiles[1]); }},
        {"a tile more", [](LazyFrameTest &t) { t.m_hud->Add(t.m_blue, 0, vec3(0, -100, 0)); }},
        {"a tile fewer", [](LazyFrameTest &t) { t.m_hud->Clear(); }},
        {"the camera's projection",
         [](LazyFrameTest &t) { t.Cam()->SetProjection(mat4::ortho(-161, 160, -120, 120, -100, 100)); }},
        {"the camera's view", [](LazyFrameTest &t) { t.Cam()->SetView(mat4::translate(vec3(1, 0, 0))); }},
        {"the clear colour", [](LazyFrameTest &) { g_renderer->SetClearColor(vec4(0, 0, 0.5f, 1)); }},
        {"a line", [](LazyFrameTest &) {
             new DrawTickDoes(Entity::DRAWGROUP_HUD, [] { g_scene->AddLine(vec3(0, 0, 0), vec3(9, 9, 0), vec4(1)); });
         }},
    };
    for (Case const &c : cases)
    {
        SCOPED_TRACE(c.what);
        Settle();
        c.change(*this);
        EXPECT_TRUE(Drawn());
        std::vector<Gl::Function> f = test::RecordedFunctions();
        EXPECT_TRUE(ClearedFirst(f));
        EXPECT_GE(Draw(f), 0);
        // The changed frame is now on screen: once it repeats, it is held.
        Drawn();
        EXPECT_FALSE(Drawn());
    }
}

TEST_F(LazyFrameTest, AnythingThatChangesWhatTheGlGetsDrawsTheFrame) { AnythingThatChangesDraws(); }
TEST_F(DepthLazyFrameTest, AnythingThatChangesWhatTheGlGetsDrawsTheFrame) { AnythingThatChangesDraws(); }

void LazyFrameTest::GlWorkMeetsTheHeldWorkFirst()
{
    Settle();
    // Between the sprites' group and the HUD: a draw tick of its own GL
    // work (an effect drawn straight through the door). In its first frame
    // the clear and the sprites are held when it comes.
    new DrawTickDoes(Entity::DRAWGROUP_DEFAULT + 1, [] { QUB_GL(Viewport, 0, 0, 640, 480); });
    for (int frame = 0; frame < 4; ++frame)
    {
        SCOPED_TRACE(frame);
        // Never held after it: the frame on screen had GL work of its own.
        EXPECT_TRUE(Drawn());
        std::vector<Gl::Function> f = test::RecordedFunctions();
        // The sprites are two runs, the HUD one.
        int clear = Index(f, Gl::Clear), sprites = Draw(f, 1), effect = Index(f, Gl::Viewport), hud = Draw(f, 2);
        EXPECT_TRUE(ClearedFirst(f));
        EXPECT_LT(clear, sprites);
        EXPECT_LT(sprites, effect);
        EXPECT_LT(effect, hud);
        EXPECT_EQ(Draw(f, 3), -1) << "every render drawn once";
    }
}

TEST_F(LazyFrameTest, GlWorkOfADrawTickMeetsTheHeldClearAndRendersFirst) { GlWorkMeetsTheHeldWorkFirst(); }
TEST_F(DepthLazyFrameTest, GlWorkOfADrawTickMeetsTheHeldClearAndRendersFirst) { GlWorkMeetsTheHeldWorkFirst(); }

void LazyFrameTest::HeldWorkPlaysAsWithoutTheLazyFrame()
{
    // After every render: all of the frame is held when it comes. The
    // entity outlives this function (the ticker ends it).
    auto call = std::make_shared<bool>(false);
    new DrawTickDoes(Entity::DRAWGROUP_END - 1, [call] {
        if (*call)
            QUB_GL(Viewport, 0, 0, 640, 480);
    });
    Settle();
    EXPECT_FALSE(Drawn());
    *call = true;
    EXPECT_TRUE(Drawn());
    std::vector<std::string> held = Sequence();
    LazyFrame::Enable(false);
    EXPECT_TRUE(Drawn());
    std::vector<std::string> plain = Sequence();
    EXPECT_EQ(held, plain);
    std::vector<Gl::Function> f = test::RecordedFunctions();
    EXPECT_LT(Draw(f, 2), Index(f, Gl::Viewport));
}

TEST_F(LazyFrameTest, HeldWorkPlayedBeforeAGlCallMakesTheCallsOfAFrameNeverHeld)
{
    HeldWorkPlaysAsWithoutTheLazyFrame();
}
TEST_F(DepthLazyFrameTest, HeldWorkPlayedBeforeAGlCallMakesTheCallsOfAFrameNeverHeld)
{
    HeldWorkPlaysAsWithoutTheLazyFrame();
}

TEST_F(LazyFrameTest, AReadOfAHeldFrameGetsItDrawnFirst)
{
    Settle();
    bool read = false;
    new DrawTickDoes(Entity::DRAWGROUP_END - 1, [&] {
        if (read)
            FrameCapture::Read(test::RecordedGl::Size());
    });
    read = true;
    EXPECT_TRUE(Drawn());
    std::vector<Gl::Function> f = test::RecordedFunctions();
    int pixels = Index(f, Gl::ReadPixels);
    ASSERT_GE(pixels, 0);
    EXPECT_EQ(Index(f, Gl::Clear), 0);
    EXPECT_LT(Draw(f, 1), pixels) << "both renders before the read";
}

TEST_F(LazyFrameTest, DamageAndTheSafetyNetDrawTheFrame)
{
    Settle();
    LazyFrame::Damage();
    EXPECT_TRUE(Drawn()) << "damaged";
    EXPECT_EQ(Index(test::RecordedFunctions(), Gl::Clear), 0);
    EXPECT_FALSE(Drawn()) << "the damage is mended";

    // Skipped ones since the last drawn frame: one.
    int drawn = 0;
    for (int i = 1; i < LazyFrame::kMaxSkipped; ++i)
        drawn += Drawn();
    EXPECT_EQ(drawn, 0);
    EXPECT_TRUE(Drawn()) << "the frame after kMaxSkipped skipped ones";
    EXPECT_FALSE(Drawn());
}

TEST_F(LazyFrameTest, OffEveryFrameIsDrawn)
{
    LazyFrame::Enable(false);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(Drawn());
        EXPECT_EQ(Index(test::RecordedFunctions(), Gl::Clear), 0);
    }
}

} // namespace

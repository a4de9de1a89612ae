// What the scene, tile-set and text tests share, on GL (tests/gl/) or on the
// GL door's recorder (tests/unit/): the game's camera over a 640 x 480
// window (one world unit is two pixels, the origin at the centre, y up), an
// entity that queues given tiles in its draw ticks, a draw pass that keeps
// a copy of what each draw group queued and how many draw calls it made,
// and data directories with a scratch folder first and the project's own
// data after it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "camera.h"
#include "glrecording.h"
#include "gpu/gl.h"
#include "gpu/renderer.h"
#include "imagefixtures.h"
#include "logcapture.h"
#include "scene.h"
#include "system.h"
#include "ticker.h"
#include "tickerdrain.h"
#include "tileset.h"
#include "video.h"

namespace qub::test
{

// A scratch folder (ScratchDir) first, then the engine's src/
// (data/font.png) and the game's folder (data/tiles.png), as the game
// binary searches them.
class ProjectData
{
public:
    explicit ProjectData(std::string const &name)
      : m_scratch(name), m_root(m_scratch.Path())
    {
        std::string exe = (m_root / "exe").string();
        char *argv[] = {exe.data(), nullptr};
        std::string game = std::string(QUB_SOURCE_DIR) + "games/brevandor/";
        System::ResetForTest();
        LogCapture quiet;
        System::Init(1, argv, game.c_str(), game.c_str(), "");
    }
    ~ProjectData() { System::ResetForTest(); }

    // Writes a picture into the scratch folder; Image::Create(name) finds it.
    // Images are cached by name for the rest of the process: every picture
    // of the test binary needs a name of its own.
    void Write(std::string const &name, Bytes const &bytes) const { WriteFile(m_root / name, bytes); }

private:
    ScratchDir m_scratch;
    std::filesystem::path m_root;
};

// An RGBA picture from rows of solid rectangles.
struct Fill
{
    int x, y, w, h;
    uint8_t r, g, b, a;
};

inline Bytes Picture(int w, int h, std::vector<Fill> const &fills)
{
    std::vector<uint8_t> rgba((size_t)(w * h * 4), 0);
    for (Fill const &f : fills)
        for (int y = f.y; y < f.y + f.h; ++y)
            for (int x = f.x; x < f.x + f.w; ++x)
            {
                uint8_t *p = &rgba[(size_t)((y * w + x) * 4)];
                p[0] = f.r;
                p[1] = f.g;
                p[2] = f.b;
                p[3] = f.a;
            }
    return MakeRgbaPng((uint32_t)w, (uint32_t)h, rgba);
}

// The game's camera: identity view, ortho (-160, 160, -120, 120, -100,
// 100). Pushed on the scene, which holds its only reference.
inline Camera *PushGameCamera()
{
    Camera *c = new Camera();
    c->SetView(mat4::identity);
    c->SetProjection(mat4::ortho(-160, 160, -120, 120, -100, 100));
    g_scene->PushCamera(c);
    return c;
}

// Queues its tiles in every draw tick, in its draw group. Holds a
// reference on the tile set of each tile.
class Sprites : public Entity
{
public:
    explicit Sprites(int drawgroup) { m_drawgroup = drawgroup; }
    ~Sprites() override { Clear(); }

    void Add(TileSet *ts, int id, vec3 pos, vec2 scale = vec2(1, 1))
    {
        Ticker::Ref(ts);
        m_tiles.push_back(Scene::TileRecord{ts, id, pos, scale});
    }

    void Clear()
    {
        for (Scene::TileRecord const &t : m_tiles)
            Ticker::Unref(t.m_tileset);
        m_tiles.clear();
    }

    void TickDraw(float seconds) override
    {
        Entity::TickDraw(seconds);
        for (Scene::TileRecord const &t : m_tiles)
            g_scene->AddTile(t.m_tileset, t.m_id, t.m_pos, t.m_scale);
    }

    std::vector<Scene::TileRecord> m_tiles;
};

// A draw pass like the program's, which also keeps, per draw group, the
// tiles it queued and the draw calls its render made.
struct GroupLog
{
    std::vector<Scene::TileRecord> m_tiles[Entity::DRAWGROUP_END];
    int m_draws[Entity::DRAWGROUP_END] = {};

    static GroupLog &Get()
    {
        static GroupLog log;
        return log;
    }

    static void Install()
    {
        Get() = GroupLog();
        Ticker::SetDrawHooks(Begin, Done);
    }

    static void Begin()
    {
        Get() = GroupLog();
        Video::BeginDraw();
    }

    static void Done(int group)
    {
        GroupLog &log = Get();
        Array<Scene::TileRecord> const &tiles = g_scene->GetTiles();
        log.m_tiles[group].assign(tiles.begin(), tiles.end());
        auto draws = [] { return Gl::Count(Gl::DrawArrays) + Gl::Count(Gl::DrawElements); };
        int before = draws();
        Video::DrawGroupDone(group);
        log.m_draws[group] = draws() - before;
    }
};

// Base for unit tests that draw through the scene on the recorder: the
// game camera on the stack, black clear colour; everything ended after the
// test.
class SceneRecordedTest : public RecordedGlTest
{
protected:
    void SetUp() override
    {
        RecordedGlTest::SetUp();
        m_camera = PushGameCamera();
        g_renderer->SetClearColor(vec4(0, 0, 0, 1));
    }

    void TearDown() override
    {
        if (m_camera)
            g_scene->PopCamera(m_camera);
        RecordedGlTest::TearDown();
    }

    void Frame()
    {
        Ticker::RunGameTick();
        Ticker::RunDrawTick();
    }

    Camera *m_camera = nullptr;
};

} // namespace qub::test

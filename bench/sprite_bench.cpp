// Sprites through the scene against the one-draw-call upper bound, in the
// 640 x 480 window through the game's camera (two pixels a unit), with the
// game's 20 x 20 sprites of data/tiles.png.
//
//   BM_SceneSprites/N   N tiles of one tile set, all moving every frame:
//                       game tick, draw tick (queue + render) and glFinish.
//   BM_RawGlStatic/N    hand-written GL: the same N textured quads from one
//                       buffer built once, one draw call a frame. Nothing
//                       moves: no 2D library drawing sprites in one call
//                       can do less work per frame.
//   BM_RawGlMoving/N    the same, but the buffer is rebuilt and uploaded
//                       every frame, as a one-call library must when its
//                       sprites move.
//   BM_SceneBuildBatch/N  CPU only: queueing N tiles and writing their
//                       triangles (AddTile and BlitTile), per tile.
//
// Frame counters: ms (median ms a frame, glFinish included, buffer swap
// excluded), fps (1000 / ms), and the median split of a scene frame: game
// (moving the sprites), queue (their draw tick adding tiles), render (the
// scene's CPU side: triangles, buffers, draw call) and gpu (waiting in
// glFinish). Needs a display (make bench provides one).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "benchwindow.h"
#include "camera.h"
#include "entity.h"
#include "gpu/gl.h"
#include "gpu/renderer.h"
#include "gpu/video.h"
#include "scene.h"
#include "system.h"
#include "texture.h"
#include "ticker.h"
#include "tileset.h"

using namespace qub;

namespace
{

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The game's sheet, cut as the game cuts it (the first row of ten is
// enough here).
TileSet *MakeSheet()
{
    static bool dirs = false;
    if (!dirs)
    {
        std::string game = std::string(QUB_SOURCE_DIR) + "games/brevandor/";
        char exe[] = "bench";
        char *argv[] = {exe, nullptr};
        System::Init(1, argv, game.c_str(), game.c_str(), "");
        dirs = true;
    }
    TileSet *ts = new TileSet("data/tiles.png");
    for (int i = 0; i < 8; ++i)
        ts->AddTile(ibox2(20 * i, 0, 20 * i + 20, 20));
    return ts;
}

// Deterministic start positions and speeds over the 320 x 240 field.
struct Swarm
{
    explicit Swarm(int n)
    {
        uint32_t seed = 12345;
        auto next = [&seed]() {
            seed = seed * 1664525u + 1013904223u;
            return (float)(seed >> 8) / (float)(1u << 24);
        };
        for (int i = 0; i < n; ++i)
        {
            m_pos.push_back(vec3(-160.0f + 300.0f * next(), -120.0f + 220.0f * next(), 20.0f));
            m_vel.push_back(vec2(-1.0f + 2.0f * next(), -1.0f + 2.0f * next()));
        }
    }

    // One frame of motion, bouncing off the edges.
    void Move()
    {
        for (size_t i = 0; i < m_pos.size(); ++i)
        {
            vec3 &p = m_pos[i];
            vec2 &v = m_vel[i];
            p.x += v.x;
            p.y += v.y;
            if (p.x < -160.0f || p.x > 140.0f)
                v.x = -v.x;
            if (p.y < -120.0f || p.y > 100.0f)
                v.y = -v.y;
        }
    }

    std::vector<vec3> m_pos;
    std::vector<vec2> m_vel;
};

struct Split
{
    std::vector<double> m_game, m_queue, m_render, m_gpu, m_frame;
};

Split *g_split = nullptr;

// The sprites as one entity: moves them in its game tick and adds them, in
// one run of one tile set, in its draw tick.
class Sprites : public Entity
{
public:
    Sprites(TileSet *ts, int n) : m_tileset(ts), m_swarm(n) { Ticker::Ref(ts); }
    ~Sprites() override { Ticker::Unref(m_tileset); }

    void TickGame(float seconds) override
    {
        Entity::TickGame(seconds);
        m_swarm.Move();
    }

    void TickDraw(float seconds) override
    {
        Entity::TickDraw(seconds);
        Clock::time_point start = Clock::now();
        int n = (int)m_swarm.m_pos.size();
        for (int i = 0; i < n; ++i)
            g_scene->AddTile(m_tileset, i & 7, m_swarm.m_pos[i], vec2(1, 1));
        if (g_split)
            g_split->m_queue.push_back(Ms(start, Clock::now()));
    }

private:
    TileSet *m_tileset;
    Swarm m_swarm;
};

void TimedGroupDone(int group)
{
    Clock::time_point start = Clock::now();
    Video::DrawGroupDone(group);
    if (g_split && group == Entity::DRAWGROUP_DEFAULT)
        g_split->m_render.push_back(Ms(start, Clock::now()));
}

Camera *PushGameCamera()
{
    Camera *c = new Camera();
    c->SetView(mat4::identity);
    c->SetProjection(mat4::ortho(-160, 160, -120, 120, -100, 100));
    g_scene->PushCamera(c);
    return c;
}

void Report(benchmark::State &state, std::vector<double> const &frames, int n)
{
    double ms = Median(frames);
    state.counters["ms"] = ms;
    state.counters["fps"] = ms > 0 ? 1000.0 / ms : 0.0;
    state.counters["sprites"] = n;
}

void BM_SceneSprites(benchmark::State &state)
{
    if (!bench::OpenWindow())
    {
        state.SkipWithError("no display");
        return;
    }
    int n = (int)state.range(0);
    Video::InstallDrawHooks();
    Ticker::SetDrawHooks(Video::BeginDraw, TimedGroupDone);
    g_renderer->SetClearColor(vec4(0, 0, 0, 1));
    Camera *camera = PushGameCamera();
    TileSet *sheet = MakeSheet();
    new Sprites(sheet, n);
    // Upload, shaders and first buffers outside the measurement.
    for (int i = 0; i < 3; ++i)
    {
        Ticker::RunGameTick();
        Ticker::RunDrawTick();
    }
    QUB_GL(Finish);

    Split split;
    g_split = &split;
    for (auto _ : state)
    {
        Clock::time_point t0 = Clock::now();
        Ticker::RunGameTick();
        Clock::time_point t1 = Clock::now();
        Ticker::RunDrawTick();
        Clock::time_point t2 = Clock::now();
        QUB_GL(Finish);
        Clock::time_point t3 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t3 - t0).count());
        split.m_game.push_back(Ms(t0, t1));
        split.m_gpu.push_back(Ms(t2, t3));
        split.m_frame.push_back(Ms(t0, t3));
        SDL_GL_SwapBuffers();
    }
    g_split = nullptr;

    Report(state, split.m_frame, n);
    state.counters["game"] = Median(split.m_game);
    state.counters["queue"] = Median(split.m_queue);
    state.counters["render"] = Median(split.m_render);
    state.counters["gpu"] = Median(split.m_gpu);

    g_scene->PopCamera(camera);
    bench::EndEntities();
}
BENCHMARK(BM_SceneSprites)->Arg(1000)->Arg(10000)->Arg(50000)->UseManualTime()->Iterations(60)
    ->Unit(benchmark::kMillisecond);

char const *const kRawVertex =
    "#version 120\n"
    "attribute vec3 in_Position;\n"
    "attribute vec2 in_TexCoord;\n"
    "varying vec2 pass_TexCoord;\n"
    "uniform mat4 u_mvp;\n"
    "void main()\n"
    "{\n"
    "    gl_Position = u_mvp * vec4(in_Position, 1.0);\n"
    "    pass_TexCoord = in_TexCoord;\n"
    "}\n";
char const *const kRawFragment =
    "#version 120\n"
    "uniform sampler2D in_Texture;\n"
    "varying vec2 pass_TexCoord;\n"
    "void main()\n"
    "{\n"
    "    vec4 col = texture2D(in_Texture, pass_TexCoord);\n"
    "    if (col.a == 0.0)\n"
    "        discard;\n"
    "    gl_FragColor = col;\n"
    "}\n";

GLuint Stage(GLenum type, char const *text)
{
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    return s;
}

// Interleaved x, y, z, u, v: six vertices a quad, wound counter-clockwise.
void WriteQuads(Swarm const &swarm, TileSet const *ts, std::vector<float> &out)
{
    out.resize(swarm.m_pos.size() * 30);
    float *f = out.data();
    for (size_t i = 0; i < swarm.m_pos.size(); ++i)
    {
        vec3 p = swarm.m_pos[i];
        vec4 r = ts->GetTileTexRect((int)(i & 7));
        float x0 = p.x, y0 = p.y, x1 = p.x + 20, y1 = p.y + 20;
        float const q[30] = {x1, y1, p.z, r.z, r.y, x0, y1, p.z, r.x, r.y, x1, y0, p.z, r.z, r.w,
                             x1, y0, p.z, r.z, r.w, x0, y1, p.z, r.x, r.y, x0, y0, p.z, r.x, r.w};
        std::copy(q, q + 30, f);
        f += 30;
    }
}

void RawGl(benchmark::State &state, bool moving)
{
    if (!bench::OpenWindow())
    {
        state.SkipWithError("no display");
        return;
    }
    int n = (int)state.range(0);
    Video::InstallDrawHooks();
    TileSet *sheet = MakeSheet();
    Ticker::RunGameTick();
    Ticker::RunDrawTick(); // uploads the sheet

    GLuint program = glCreateProgram();
    GLuint vs = Stage(GL_VERTEX_SHADER, kRawVertex), fs = Stage(GL_FRAGMENT_SHADER, kRawFragment);
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    GLint pos = glGetAttribLocation(program, "in_Position");
    GLint tex = glGetAttribLocation(program, "in_TexCoord");
    mat4 mvp = mat4::ortho(-160, 160, -120, 120, -100, 100);

    Swarm swarm(n);
    std::vector<float> quads;
    WriteQuads(swarm, sheet, quads);
    GLuint vbo = 0;
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(quads.size() * sizeof(float)), quads.data(),
                 moving ? GL_STREAM_DRAW : GL_STATIC_DRAW);

    // The scene's render state: the renderer's defaults (depth test, alpha
    // blending) and the alpha test, set once.
    g_renderer->SetClearColor(vec4(0, 0, 0, 1));
    g_renderer->SetAlphaFunc(AlphaFunc::GreaterOrEqual, 0.01f);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, sheet->GetTexture()->GetName());

    auto frame = [&]() {
        if (moving)
        {
            swarm.Move();
            WriteQuads(swarm, sheet, quads);
            glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(quads.size() * sizeof(float)), quads.data(), GL_STREAM_DRAW);
        }
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glUseProgram(program);
        glUniformMatrix4fv(glGetUniformLocation(program, "u_mvp"), 1, GL_FALSE, mvp.Data());
        glUniform1i(glGetUniformLocation(program, "in_Texture"), 0);
        glEnableVertexAttribArray((GLuint)pos);
        glEnableVertexAttribArray((GLuint)tex);
        glVertexAttribPointer((GLuint)pos, 3, GL_FLOAT, GL_FALSE, 20, (void const *)0);
        glVertexAttribPointer((GLuint)tex, 2, GL_FLOAT, GL_FALSE, 20, (void const *)12);
        glDrawArrays(GL_TRIANGLES, 0, 6 * n);
        glFinish();
    };
    for (int i = 0; i < 3; ++i)
        frame();

    std::vector<double> frames;
    for (auto _ : state)
    {
        Clock::time_point t0 = Clock::now();
        frame();
        Clock::time_point t1 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        frames.push_back(Ms(t0, t1));
        SDL_GL_SwapBuffers();
    }
    Report(state, frames, n);

    // Back to what the renderer's cache believes.
    glDisableVertexAttribArray((GLuint)pos);
    glDisableVertexAttribArray((GLuint)tex);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &vbo);
    glUseProgram(0);
    glDeleteProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    g_renderer->SetAlphaFunc(AlphaFunc::Disabled, 0.0f);
    glDisable(GL_TEXTURE_2D);
    bench::EndEntities();
}

void BM_RawGlStatic(benchmark::State &state) { RawGl(state, false); }
void BM_RawGlMoving(benchmark::State &state) { RawGl(state, true); }
BENCHMARK(BM_RawGlStatic)->Arg(1000)->Arg(10000)->Arg(50000)->UseManualTime()->Iterations(60)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawGlMoving)->Arg(1000)->Arg(10000)->Arg(50000)->UseManualTime()->Iterations(60)
    ->Unit(benchmark::kMillisecond);

void BM_SceneBuildBatch(benchmark::State &state)
{
    if (!bench::OpenWindow())
    {
        state.SkipWithError("no display");
        return;
    }
    int n = (int)state.range(0);
    Video::InstallDrawHooks();
    TileSet *sheet = MakeSheet();
    Ticker::RunGameTick();
    Ticker::RunDrawTick(); // uploads the sheet

    // A scene of its own without a camera: its Render only empties the
    // list, so nothing here reaches GL.
    Scene scene(640, 480);
    scene.ReleaseDefaultCamera();
    Swarm swarm(n);
    std::vector<float> v((size_t)n * 18), t((size_t)n * 12);
    for (auto _ : state)
    {
        for (int i = 0; i < n; ++i)
            scene.AddTile(sheet, i & 7, swarm.m_pos[(size_t)i], vec2(1, 1));
        Array<Scene::TileRecord> const &tiles = scene.GetTiles();
        for (int k = 0; k < n; ++k)
        {
            Scene::TileRecord const &r = tiles[k];
            r.m_tileset->BlitTile(r.m_id, r.m_pos, r.m_scale, v.data() + 18 * k, t.data() + 12 * k);
        }
        benchmark::DoNotOptimize(v.data());
        benchmark::DoNotOptimize(t.data());
        scene.Render();
    }
    state.counters["per_tile"] = benchmark::Counter((double)n * (double)state.iterations(),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    bench::EndEntities();
}
BENCHMARK(BM_SceneBuildBatch)->Arg(1000)->Arg(50000);

} // namespace

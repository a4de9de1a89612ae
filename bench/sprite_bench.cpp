// Sprites through the scene against a hand-written one-draw-call baseline,
// in the 640 x 480 window through the game's camera (two pixels a unit),
// with the game's 20 x 20 sprites of data/tiles.png.
//
//   BM_SceneSprites/N   N tiles of one tile set, all moving every frame:
//                       game tick, draw tick (queue + render) and glFinish.
//   BM_RawGlStatic/N    hand-written GL: the same N textured quads from one
//                       buffer built once, one draw call a frame, with the
//                       scene's shader and render state (depth test, alpha
//                       test). Nothing moves: the least a frame through the
//                       scene's state can cost, not a bound on 2D libraries
//                       (bench/peers compares those).
//   BM_RawGlMoving/N    the same, but the buffer is rebuilt and uploaded
//                       every frame, as a one-call library must when its
//                       sprites move.
//   BM_SpritesAt60fps   the most sprites each of the three draws in 1/60 s.
//   BM_SceneBuildBatch/N  CPU only: queueing N tiles and writing their
//                       triangles (AddTile and BlitTile), per tile.
//
// Frame counters: ms (median ms a frame, glFinish included, buffer swap
// excluded), fps (1000 / ms), and the median split of a scene frame: game
// (moving the sprites), queue (their draw tick adding tiles), render (the
// scene's CPU side: triangles, buffers, draw call) and gpu (waiting in
// glFinish), with gl_calls and draws, the GL calls and draw calls of a
// scene frame's draw pass. Needs a display (make bench provides one).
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
#include "gpu/shader.h"
#include "gpu/shadertext.h"
#include "scene.h"
#include "system.h"
#include "texture.h"
#include "ticker.h"
#include "tileset.h"
#include "video.h"
#include "windowsystem.h"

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

// The sheet, referenced by the caller and uploaded; every entity goes at
// the caller's EndEntities.
TileSet *UploadedSheet()
{
    Video::InstallDrawHooks();
    TileSet *ts = MakeSheet();
    Ticker::Ref(ts);
    Ticker::RunGameTick();
    Ticker::RunDrawTick();
    return ts;
}

void EndSheet(TileSet *ts)
{
    Ticker::Unref(ts);
    bench::EndEntities();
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
    std::vector<double> m_gl_calls, m_draws; // the GL door's frame record
};

Split *g_split = nullptr;

// The sprites as one entity: moves them in its game tick and adds them, in
// one run of one tile set, in its draw tick.
class Sprites : public Entity
{
public:
    explicit Sprites(TileSet *ts) : m_tileset(ts), m_swarm(0) { Ticker::Ref(ts); }
    ~Sprites() override { Ticker::Unref(m_tileset); }

    void SetCount(int n) { m_swarm = Swarm(n); }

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
            g_scene->AddTile(m_tileset, i & 7, m_swarm.m_pos[(size_t)i], vec2(1, 1));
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

// Sprites through the engine: the game's camera, the sheet, one Sprites
// entity, frames run by the ticker as the program runs them.
class SceneRig
{
public:
    explicit SceneRig(TileSet *sheet)
    {
        Video::InstallDrawHooks();
        Ticker::SetDrawHooks(Video::BeginDraw, TimedGroupDone);
        g_renderer->SetClearColor(vec4(0, 0, 0, 1));
        m_camera = new Camera();
        m_camera->SetView(mat4::identity);
        m_camera->SetProjection(mat4::ortho(-160, 160, -120, 120, -100, 100));
        g_scene->PushCamera(m_camera);
        m_sprites = new Sprites(sheet);
        Ticker::Ref(m_sprites);
    }

    // The entities die at the next EndEntities.
    ~SceneRig()
    {
        g_scene->PopCamera(m_camera);
        Ticker::Unref(m_sprites);
    }

    // Then a few frames outside any measurement: upload, shaders, buffers.
    void SetCount(int n)
    {
        m_sprites->SetCount(n);
        for (int i = 0; i < 3; ++i)
            Frame(nullptr);
    }

    // Game tick, draw tick, glFinish; the swap after it is not counted.
    double Frame(Split *split)
    {
        Clock::time_point t0 = Clock::now();
        Ticker::RunGameTick();
        Clock::time_point t1 = Clock::now();
        Ticker::RunDrawTick();
        Clock::time_point t2 = Clock::now();
        QUB_GL(Finish);
        Clock::time_point t3 = Clock::now();
        if (split)
        {
            split->m_gl_calls.push_back(Gl::Frame().m_calls);
            split->m_draws.push_back(Gl::Frame().m_draws);
            split->m_game.push_back(Ms(t0, t1));
            split->m_gpu.push_back(Ms(t2, t3));
            split->m_frame.push_back(Ms(t0, t3));
        }
        WindowSystem::Present();
        return Ms(t0, t3);
    }

private:
    Camera *m_camera;
    Sprites *m_sprites;
};

// A stage of the scene's own tile shader, rewritten for the driver as the
// engine does, then compiled with plain GL.
GLuint Stage(GLenum type, char const *text)
{
    bool vertex = type == GL_VERTEX_SHADER;
    std::vector<char> patched(ShaderText::PatchedSize(text));
    Shader::Patch(patched.data(), patched.size(), vertex ? text : nullptr, vertex ? nullptr : text);
    char const *src = patched.data();
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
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

// The baseline, in plain GL: one buffer of N quads, one draw call a frame,
// the scene's render state and its shader. With moving, the
// quads move and the whole buffer is rewritten and uploaded every frame.
class RawRig
{
public:
    RawRig(TileSet *sheet, bool moving) : m_moving(moving), m_swarm(0), m_sheet(sheet)
    {
        m_program = glCreateProgram();
        ShaderText tile(Scene::TileShaderSource());
        m_vs = Stage(GL_VERTEX_SHADER, tile.Find("vert.glsl"));
        m_fs = Stage(GL_FRAGMENT_SHADER, tile.Find("frag.glsl"));
        glAttachShader(m_program, m_vs);
        glAttachShader(m_program, m_fs);
        glLinkProgram(m_program);
        m_pos = (GLuint)glGetAttribLocation(m_program, "in_Position");
        m_tex = (GLuint)glGetAttribLocation(m_program, "in_TexCoord");
        glGenBuffers(1, &m_vbo);
    }

    ~RawRig()
    {
        glDeleteBuffers(1, &m_vbo);
        glDeleteProgram(m_program);
        glDeleteShader(m_vs);
        glDeleteShader(m_fs);
    }

    void SetCount(int n)
    {
        m_swarm = Swarm(n);
        WriteQuads(m_swarm, m_sheet, m_quads);
        glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
        glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(m_quads.size() * sizeof(float)), m_quads.data(),
                     m_moving ? GL_STREAM_DRAW : GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        for (int i = 0; i < 3; ++i)
            Frame();
    }

    double Frame()
    {
        Clock::time_point t0 = Clock::now();
        // The renderer's defaults hold the depth test and blending; the
        // alpha test is the scene's.
        g_renderer->SetClearColor(vec4(0, 0, 0, 1));
        g_renderer->SetAlphaFunc(AlphaFunc::GreaterOrEqual, 0.01f);
        glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
        if (m_moving)
        {
            m_swarm.Move();
            WriteQuads(m_swarm, m_sheet, m_quads);
            glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(m_quads.size() * sizeof(float)), m_quads.data(),
                         GL_STREAM_DRAW);
        }
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, m_sheet->GetTexture()->GetName());
        glUseProgram(m_program);
        glUniformMatrix4fv(glGetUniformLocation(m_program, "u_projection"), 1, GL_FALSE, m_projection.Data());
        glUniformMatrix4fv(glGetUniformLocation(m_program, "u_view"), 1, GL_FALSE, mat4::identity.Data());
        glUniformMatrix4fv(glGetUniformLocation(m_program, "u_model"), 1, GL_FALSE, mat4::identity.Data());
        glUniform1i(glGetUniformLocation(m_program, "in_Texture"), 0);
        glEnableVertexAttribArray(m_pos);
        glEnableVertexAttribArray(m_tex);
        glVertexAttribPointer(m_pos, 3, GL_FLOAT, GL_FALSE, 20, (void const *)0);
        glVertexAttribPointer(m_tex, 2, GL_FLOAT, GL_FALSE, 20, (void const *)12);
        glDrawArrays(GL_TRIANGLES, 0, 6 * (GLsizei)m_swarm.m_pos.size());
        glFinish();
        Clock::time_point t1 = Clock::now();
        // Leave GL as the engine expects it (not counted).
        glDisableVertexAttribArray(m_pos);
        glDisableVertexAttribArray(m_tex);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glUseProgram(0);
        glDisable(GL_TEXTURE_2D);
        g_renderer->SetAlphaFunc(AlphaFunc::Disabled, 0.0f);
        WindowSystem::Present();
        return Ms(t0, t1);
    }

private:
    bool m_moving;
    Swarm m_swarm;
    TileSet const *m_sheet;
    GLuint m_program, m_vs, m_fs, m_pos, m_tex, m_vbo = 0;
    std::vector<float> m_quads;
    mat4 m_projection = mat4::ortho(-160, 160, -120, 120, -100, 100);
};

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
    TileSet *sheet = UploadedSheet();
    Split split;
    {
        SceneRig rig(sheet);
        rig.SetCount(n);
        g_split = &split;
        for (auto _ : state)
            state.SetIterationTime(rig.Frame(&split) / 1000.0);
        g_split = nullptr;
    }
    EndSheet(sheet);
    Report(state, split.m_frame, n);
    state.counters["game"] = Median(split.m_game);
    state.counters["queue"] = Median(split.m_queue);
    state.counters["render"] = Median(split.m_render);
    state.counters["gpu"] = Median(split.m_gpu);
    state.counters["gl_calls"] = Median(split.m_gl_calls);
    state.counters["draws"] = Median(split.m_draws);
}
BENCHMARK(BM_SceneSprites)->Arg(1000)->Arg(10000)->Arg(50000)->UseManualTime()->Iterations(60)
    ->Unit(benchmark::kMillisecond);

void RawGl(benchmark::State &state, bool moving)
{
    if (!bench::OpenWindow())
    {
        state.SkipWithError("no display");
        return;
    }
    int n = (int)state.range(0);
    TileSet *sheet = UploadedSheet();
    std::vector<double> frames;
    {
        RawRig rig(sheet, moving);
        rig.SetCount(n);
        for (auto _ : state)
        {
            double ms = rig.Frame();
            state.SetIterationTime(ms / 1000.0);
            frames.push_back(ms);
        }
    }
    EndSheet(sheet);
    Report(state, frames, n);
}

void BM_RawGlStatic(benchmark::State &state) { RawGl(state, false); }
void BM_RawGlMoving(benchmark::State &state) { RawGl(state, true); }
BENCHMARK(BM_RawGlStatic)->Arg(1000)->Arg(10000)->Arg(50000)->UseManualTime()->Iterations(60)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawGlMoving)->Arg(1000)->Arg(10000)->Arg(50000)->UseManualTime()->Iterations(60)
    ->Unit(benchmark::kMillisecond);

// The most sprites each way draws within 1/60 s (median frame), over a
// sweep of counts 250 apart. The three ways are set up side by side and
// take turns frame by frame, so a busy machine slows them alike.
void BM_SpritesAt60fps(benchmark::State &state)
{
    if (!bench::OpenWindow())
    {
        state.SkipWithError("no display");
        return;
    }
    constexpr double kBudget = 1000.0 / 60.0;
    TileSet *sheet = UploadedSheet();
    {
        SceneRig scene(sheet);
        RawRig still(sheet, false), moving(sheet, true);
        for (auto _ : state)
        {
            int best[3] = {0, 0, 0};
            for (int n = 250; n <= 8000; n += 250)
            {
                scene.SetCount(n);
                still.SetCount(n);
                moving.SetCount(n);
                std::vector<double> ms[3];
                for (int i = 0; i < 21; ++i)
                {
                    ms[0].push_back(scene.Frame(nullptr));
                    ms[1].push_back(still.Frame());
                    ms[2].push_back(moving.Frame());
                }
                int fit = 0;
                for (int way = 0; way < 3; ++way)
                    if (Median(ms[way]) <= kBudget)
                    {
                        best[way] = n;
                        ++fit;
                    }
                if (!fit)
                    break;
            }
            state.counters["scene"] = best[0];
            state.counters["raw_static"] = best[1];
            state.counters["raw_moving"] = best[2];
        }
    }
    EndSheet(sheet);
}
BENCHMARK(BM_SpritesAt60fps)->Iterations(1)->Unit(benchmark::kSecond);

void BM_SceneBuildBatch(benchmark::State &state)
{
    if (!bench::OpenWindow())
    {
        state.SkipWithError("no display");
        return;
    }
    int n = (int)state.range(0);
    TileSet *sheet = UploadedSheet();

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
    EndSheet(sheet);
}
BENCHMARK(BM_SceneBuildBatch)->Arg(1000)->Arg(50000);

} // namespace

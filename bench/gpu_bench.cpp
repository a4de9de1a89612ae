// GPU costs: a frame of the game's effects (the starfield and ten
// explosions) at 640x480, GPU work included, and a shader creation that hits
// the cache. Needs a display (make bench provides one).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "benchwindow.h"
#include "explosion.h"
#include "gpu/gl.h"
#include "gpu/shader.h"
#include "video.h"
#include "starfield.h"
#include "ticker.h"
#include "windowsystem.h"

using namespace qub;
using qub::bench::EndEntities;
using qub::bench::OpenWindow;

namespace
{

void BM_EffectsFrame(benchmark::State &state)
{
    if (!OpenWindow())
    {
        state.SkipWithError("no display");
        return;
    }
    new Starfield(nullptr);
    Ticker::RunGameTick();
    for (int i = 0; i < 10; ++i)
    {
        Explosion *e = new Explosion(nullptr);
        e->m_position = vec3(-135.0f + 30.0f * (float)i, (i % 2) ? 40.0f : -40.0f, 0.0f);
    }
    Ticker::RunGameTick();
    // Build the GPU objects outside the measurement.
    Ticker::RunDrawTick();
    QUB_GL(Finish);

    std::vector<double> ms;
    double gl_calls = 0, draws = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        Gl::NewFrame(); // the draw hooks may not be installed here
        Ticker::RunGameTick();
        Ticker::RunDrawTick();
        gl_calls += Gl::Frame().m_calls;
        draws += Gl::Frame().m_draws;
        QUB_GL(Finish);
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        ms.push_back(took.count() * 1000.0);
        WindowSystem::Present();
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    // What a frame asks of GL (its draw pass, from the GL door's record).
    state.counters["gl_calls"] = gl_calls / (double)ms.size();
    state.counters["draws"] = draws / (double)ms.size();
    EndEntities();
}
BENCHMARK(BM_EffectsFrame)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

char const *const kSource =
    "[vert.glsl]\n#version 130\nin vec2 in_Position;\nvoid main()\n{\n"
    "    gl_Position = vec4(in_Position, 0.0, 1.0);\n}\n"
    "[frag.glsl]\n#version 130\nvoid main()\n{\n    gl_FragColor = vec4(1.0);\n}\n";

void BM_ShaderCreateCacheHit(benchmark::State &state)
{
    if (!OpenWindow())
    {
        state.SkipWithError("no display");
        return;
    }
    Shader *first = Shader::Create(kSource);
    for (auto _ : state)
    {
        Shader *s = Shader::Create(kSource);
        benchmark::DoNotOptimize(s);
        if (s != first)
            state.SkipWithError("cache missed");
    }
}
BENCHMARK(BM_ShaderCreateCacheHit);

} // namespace

// The ticker's own cost per entity per frame: one game tick and one draw
// tick on this thread (RunGameTick / RunDrawTick), with entities that do
// next to nothing themselves. "per_entity" is the time per entity per frame.
#include <vector>

#include <benchmark/benchmark.h>

#include "entity.h"
#include "ticker.h"

namespace
{

using qub::Entity;
using qub::Ticker;

class Mover : public Entity
{
public:
    Mover(int gamegroup, int drawgroup)
    {
        m_gamegroup = gamegroup;
        m_drawgroup = drawgroup;
    }
    void TickGame(float seconds) override
    {
        Entity::TickGame(seconds);
        m_x += seconds;
    }
    void TickDraw(float seconds) override
    {
        Entity::TickDraw(seconds);
        benchmark::DoNotOptimize(m_x);
    }

private:
    float m_x = 0.0f;
};

Entity *Make(int i, bool spread)
{
    if (!spread)
        return new Mover(Entity::GAMEGROUP_DEFAULT, Entity::DRAWGROUP_DEFAULT);
    return new Mover(i % Entity::GAMEGROUP_END,
                     Entity::DRAWGROUP_BEFORE + i % (Entity::DRAWGROUP_END - Entity::DRAWGROUP_BEFORE));
}

// The ticker's teardown aborts if entities are left.
void Drain()
{
    Ticker::Shutdown();
    while (!Ticker::Finished())
        Ticker::RunGameTick();
    Ticker::ResetForTest();
}

void PerEntity(benchmark::State &state, int n)
{
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["per_entity"] =
        benchmark::Counter((double)n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Steady state: every entity ticked and drawn, nothing made or deleted.
void BM_TickerFrame(benchmark::State &state)
{
    int const n = (int)state.range(0);
    bool const spread = state.range(1) != 0;
    Ticker::ResetForTest();
    for (int i = 0; i < n; ++i)
        Make(i, spread);
    Ticker::RunGameTick();
    for (auto _ : state)
    {
        Ticker::RunGameTick();
        Ticker::RunDrawTick();
    }
    PerEntity(state, n);
    Drain();
}
BENCHMARK(BM_TickerFrame)
    ->ArgNames({"entities", "spread"})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({1000, 0});

// One entity in a hundred replaced every frame: registration, Ref/Unref,
// the destruction scan, deletion and insertion on top of the ticks.
void BM_TickerFrameWithChurn(benchmark::State &state)
{
    int const n = (int)state.range(0);
    int const churn = n / 100;
    Ticker::ResetForTest();
    std::vector<Entity *> held;
    for (int i = 0; i < n; ++i)
    {
        held.push_back(Make(i, true));
        Ticker::Ref(held.back());
    }
    Ticker::RunGameTick();
    size_t next = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < churn; ++i)
        {
            Ticker::Unref(held[next]);
            held[next] = Make((int)next, true);
            Ticker::Ref(held[next]);
            next = (next + 1) % held.size();
        }
        Ticker::RunGameTick();
        Ticker::RunDrawTick();
    }
    PerEntity(state, n);
    for (Entity *e : held)
        Ticker::Unref(e);
    Drain();
}
BENCHMARK(BM_TickerFrameWithChurn)->ArgNames({"entities"})->Arg(10000);

} // namespace

#include "ticker.h"

#include <atomic>
#include <cstdlib>
#include <thread>

#include "base/array.h"
#include "base/assert.h"
#include "log.h"
#include "platform.h"
#include "presentlead.h"
#include "profiler.h"
#include "statics.h"
#include "thread.h"
#include "timer.h"

namespace qub
{

namespace
{

constexpr int kLists = Entity::DRAWGROUP_END;
constexpr float kMaxDelta = 0.06666667f; // 1/15 s
// The longest one frame waits to pay back time it is ahead by.
constexpr float kMaxWait = 0.2f;
// Where a latched frame's show time starts, until frames tell better.
constexpr float kFirstLead = 0.004f;

thread_local bool t_gamethread = false;

// Not every standard library has fetch_add for atomic floats yet.
void AddTo(std::atomic<float> &value, float delta)
{
    float old = value.load();
    while (!value.compare_exchange_weak(old, old + delta))
    {
    }
}

struct TickerData
{
    ~TickerData();

    Array<Entity *> m_pending;
    Array<Entity *> m_autoreleased;
    Array<Entity *> m_lists[kLists];
    std::atomic<int> m_entitycount{0};
    std::atomic<int> m_frame{0};
    double m_gameseconds = 0.0;
    Timer m_timer;
    float m_deltatime = 0.0f;
    std::atomic<float> m_bias{0.0f};
    float m_fps = 0.0f;
    Thread *m_gamethread = nullptr;
    Queue m_gametick;
    Queue m_drawtick;
    bool m_firsttickqueued = false;
    // Game ticks that have reset the timer and updated the bias, published
    // after both.
    std::atomic<int> m_resets{0};
    Ticker::FrameOrder m_order = Ticker::FrameOrder::Pipelined;
    // Latched order: whether the next frame begins at a deadline, and which.
    bool m_paced = false;
    int64_t m_next = 0;
    PresentLead m_lead{kFirstLead};
    int m_quitting = 0;
    int m_quitframe = 0;
    int m_pokeinterval = 20;
    int m_pokebudget = 0;
    Ticker::BeginDrawFn m_begindraw = nullptr;
    Ticker::GroupDoneFn m_groupdone = nullptr;
    Ticker::ShutdownFn m_shutdown = nullptr;
    Ticker::PresentFn m_present = nullptr;
    Ticker::FinishFn m_finish = nullptr;
    Ticker::UnchangedFn m_unchanged = nullptr;
    Ticker::LatchFn m_latch = nullptr;
    Ticker::StallFn m_stall = nullptr;
};

// What the game thread posts on the draw-tick queue besides "tick done" (1)
// and "thread ended" (0): the tick runs long, run the stall hook.
constexpr int kTickRunsLong = 2;

TickerData g_ticker QUB_STATIC_INIT(QUB_INIT_TICKER);

TickerData::~TickerData()
{
    if (m_entitycount)
        QUB_FATAL("still %i entities in ticker\n\n", m_entitycount.load());
    if (m_autoreleased.Count())
        QUB_FATAL("still %i autoreleased entities\n\n", m_autoreleased.Count());
    Log::Debug("%i frames required to quit\n", m_frame - m_quitframe);
    Ticker::StopGameThread();
}

} // namespace

// Entity's fields are private to the ticker; these helpers live in the
// class so they can reach them.
struct TickerImpl
{
    static void GameTick(TickerData &t);
    static void DrawTick(TickerData &t);
    static void TickList(Array<Entity *> &list, bool draw, float seconds);
    static int GameThreadMain(void *);
    static void PokePass(TickerData &t);
    static void DropAutorelease(TickerData &t, Entity *e);
    static void PipelinedFrame(TickerData &t);
    static void LatchedFrame(TickerData &t);
};

// Searched from the end: an entity is usually referenced right after it
// was made, while it is near the end.
void TickerImpl::DropAutorelease(TickerData &t, Entity *e)
{
    Array<Entity *> &list = t.m_autoreleased;
    for (int i = list.Count(); i-- > 0;)
        if (list[i] == e)
        {
            list.RemoveSwap(i);
            break;
        }
    e->m_autorelease = 0;
}

// One group's game or draw ticks, in list order, checking that each entity
// was idle before and that its override reached the base operation.
void TickerImpl::TickList(Array<Entity *> &list, bool draw, float seconds)
{
    char const *const kind = draw ? "draw" : "game";
    int const called = draw ? 3 : 1;
    for (int n = 0; n < list.Count(); ++n)
    {
        Entity *e = list[n];
        if (e->m_destroy)
            continue;
        if (e->m_tickstate != 0)
            Log::Error("entity %s [%p] not idle for %s tick\n", e->GetName(), (void *)e, kind);
        e->m_tickstate = called;
        if (draw)
            e->TickDraw(seconds);
        else
            e->TickGame(seconds);
        if (e->m_tickstate != called + 1)
            Log::Error("entity %s [%p] missed super %s tick\n", e->GetName(), (void *)e, kind);
        e->m_tickstate = 0;
    }
}

void TickerImpl::PokePass(TickerData &t)
{
    t.m_pokebudget = 2 * t.m_pokebudget + 2;
    int pokes = 0;
    for (int i = 0; i < kLists; ++i)
        for (int n = 0; n < t.m_lists[i].Count() && pokes < t.m_pokebudget; ++n)
        {
            Entity *e = t.m_lists[i][n];
            if (e->m_ref)
            {
                Log::Error("poking %s\n", e->GetName());
                --e->m_ref;
                ++pokes;
                // Only an entity made after Shutdown still holds its
                // autorelease reference here; the poke takes exactly that
                // one, so the list never keeps an entity that gets deleted.
                if (e->m_autorelease)
                    DropAutorelease(t, e);
            }
        }
    if (pokes)
        Log::Error("%i entities stuck after %i frames, poked %i\n",
                   t.m_entitycount.load(), t.m_pokeinterval, pokes);
    t.m_pokeinterval = t.m_pokeinterval > 1 ? t.m_pokeinterval / 2 : 1;
}

void Ticker::Register(Entity *entity)
{
    g_ticker.m_pending.Push(entity);
    g_ticker.m_autoreleased.Push(entity);
    entity->m_autorelease = 1;
    entity->m_ref = 1;
    ++g_ticker.m_entitycount;
}

void Ticker::Ref(Entity *entity)
{
    if (!entity)
        AssertFailed(__FILE__, __LINE__, "dereferencing nullptr entity\n");
    if (entity->m_destroy)
        QUB_FATAL("referencing entity scheduled for destruction %s\n\n", entity->GetName());

    // The caller takes over the autorelease reference, if there is one.
    if (entity->m_autorelease)
        TickerImpl::DropAutorelease(g_ticker, entity);
    else
        ++entity->m_ref;
}

int Ticker::Unref(Entity *entity)
{
    if (!entity)
        AssertFailed(__FILE__, __LINE__, "dereferencing null entity\n");
    if (entity->m_ref <= 0)
        QUB_FATAL("dereferencing unreferenced entity %s\n\n", entity->GetName());
    if (entity->m_autorelease)
        QUB_FATAL("dereferencing autoreleased entity %s\n\n", entity->GetName());
    return --entity->m_ref;
}

void TickerImpl::GameTick(TickerData &t)
{
    Profiler::Stop(Profiler::StatGameFrame, Ticker::Frame());
    Profiler::Start(Profiler::StatGameFrame);
    Profiler::Start(Profiler::StatGameTick);

    int frame = ++t.m_frame;

    // The game draws from the same generator; keep its sequence in step.
    for (int i = 0; i < 4; ++i)
        (void)rand();

    t.m_deltatime = t.m_timer.Get();
    // A clock stepped back gives no time, not negative time.
    if (t.m_deltatime < 0.0f)
        t.m_deltatime = 0.0f;
    AddTo(t.m_bias, t.m_deltatime);
    if (t.m_deltatime > kMaxDelta)
    {
        t.m_deltatime = kMaxDelta;
        t.m_bias.store(0.0f);
    }
    t.m_resets.fetch_add(1, std::memory_order_release);

    if (t.m_quitting && (frame - t.m_quitframe) % t.m_pokeinterval == 0)
        PokePass(t);

    // Game lists come first, so an entity leaves its game list before it is
    // deleted from its draw list.
    for (int i = 0; i < kLists; ++i)
    {
        Array<Entity *> &list = t.m_lists[i];
        for (int n = list.Count(); n-- > 0;)
        {
            Entity *e = list[n];
            if (e->m_destroy)
            {
                list.RemoveSwap(n);
                if (i >= Entity::DRAWGROUP_BEFORE)
                {
                    delete e;
                    --t.m_entitycount;
                }
            }
            else if (i >= Entity::DRAWGROUP_BEFORE && e->m_ref <= 0)
                e->m_destroy = 1;
        }
    }

    while (t.m_pending.Count())
    {
        Entity *e = t.m_pending.Last();
        t.m_pending.RemoveSwap(-1);
        QUB_ASSERT(e->m_gamegroup >= 0 && e->m_gamegroup < Entity::GAMEGROUP_END);
        QUB_ASSERT(e->m_drawgroup >= Entity::DRAWGROUP_BEFORE && e->m_drawgroup < Entity::DRAWGROUP_END);
        t.m_lists[e->m_gamegroup].Push(e);
        t.m_lists[e->m_drawgroup].Push(e);
        e->InitGame();
    }

    for (int i = 0; i < Entity::GAMEGROUP_END; ++i)
        TickList(t.m_lists[i], false, t.m_deltatime);

    Profiler::Stop(Profiler::StatGameTick, Ticker::Frame());
}

void TickerImpl::DrawTick(TickerData &t)
{
    Profiler::Start(Profiler::StatDrawTick);
    t.m_gameseconds += t.m_deltatime;

    for (int i = Entity::DRAWGROUP_BEFORE; i < Entity::DRAWGROUP_END; ++i)
    {
        if (i == Entity::DRAWGROUP_BEFORE && t.m_begindraw)
            t.m_begindraw();

        TickList(t.m_lists[i], true, t.m_deltatime);

        if (t.m_groupdone)
            t.m_groupdone(i);
    }

    Profiler::Stop(Profiler::StatDrawTick, Ticker::Frame());
}

int TickerImpl::GameThreadMain(void *)
{
    t_gamethread = true;
    while (g_ticker.m_gametick.Pop())
    {
        GameTick(g_ticker);
        g_ticker.m_drawtick.Push(1);
    }
    g_ticker.m_drawtick.Push(0);
    return 0;
}

void Ticker::Setup(float fps)
{
    g_ticker.m_fps = fps;
    g_ticker.m_gamethread = new Thread(TickerImpl::GameThreadMain, nullptr);
}

namespace
{

float FrameTime(TickerData const &t) { return t.m_fps ? 1.0f / t.m_fps : 0.0f; }

int64_t Ticks(float seconds) { return (int64_t)((double)seconds * (double)Platform::CounterFrequency()); }

float Seconds(int64_t from, int64_t to) { return (float)((double)(to - from) / (double)Platform::CounterFrequency()); }

// Never longer than the cap from now, whatever the clock did since the
// deadline was fixed.
void SleepUntil(int64_t when)
{
    int64_t latest = Platform::Counter() + Ticks(kMaxWait);
    Platform::SleepUntil(when < latest ? when : latest);
}

} // namespace

void TickerImpl::PipelinedFrame(TickerData &t)
{
    if (!t.m_firsttickqueued)
    {
        t.m_firsttickqueued = true;
        t.m_gametick.Push(1);
    }

    t.m_drawtick.Pop();
    DrawTick(t);
    // Asked before the next game tick is queued, so that what the draw pass
    // held back is played, if at all, within the pass.
    bool unchanged = t.m_unchanged && t.m_unchanged();

    // Read while the game thread is idle: once queued, the tick resets the
    // timer and then adds to the bias, and reading one of the two before and
    // the other after that would move the deadline by a whole frame.
    float bias = t.m_bias.load();
    float elapsed = t.m_timer.Poll();
    elapsed = elapsed > 0.0f ? elapsed : 0.0f;
    int resets = t.m_resets.load(std::memory_order_acquire);
    Timer since;
    float frametime = FrameTime(t);

    Profiler::Start(Profiler::StatHandover);
    t.m_gametick.Push(1);
    Profiler::Stop(Profiler::StatHandover, Ticker::Frame());

    if (t.m_present && !unchanged)
        t.m_present();

    // The queued tick adds the time from the previous reset to its own, at
    // least `elapsed`, so below this the cap cannot apply and the deadline
    // is the previous reset + frametime - bias, known already.
    if (frametime <= bias + elapsed + kMaxWait)
    {
        if (frametime > bias)
            since.Wait(frametime - bias - elapsed);
    }
    else
    {
        // Capped: 0.2 s from the queued tick's own reset, so wait until it
        // has published that reset and its bias (it no longer touches them).
        while (t.m_resets.load(std::memory_order_acquire) == resets)
            std::this_thread::yield();
        bias = t.m_bias.load();
        if (frametime > bias + kMaxWait)
            frametime = bias + kMaxWait;
        if (frametime > bias)
            t.m_timer.Wait(frametime - bias);
    }
    AddTo(t.m_bias, -frametime);
}

void TickerImpl::LatchedFrame(TickerData &t)
{
    // A paced frame begins at its deadline (the frame before slept to it)
    // and is shown a steady lead after it.
    bool paced = t.m_paced;
    int64_t start = paced ? t.m_next : Platform::Counter();

    if (t.m_latch)
        t.m_latch();
    Profiler::Start(Profiler::StatHandover);
    t.m_gametick.Push(1);
    Profiler::Stop(Profiler::StatHandover, Ticker::Frame());
    while (t.m_drawtick.Pop() == kTickRunsLong)
        t.m_stall();
    DrawTick(t);

    // The game thread is idle until the next frame queues a tick: the timer
    // holds the reset of the tick just run, the bias what it added.
    float bias = t.m_bias.load();
    float frametime = FrameTime(t);
    if (frametime > bias + kMaxWait)
        frametime = bias + kMaxWait;
    t.m_paced = frametime > bias;
    if (t.m_paced)
        t.m_next = t.m_timer.At(frametime - bias);
    AddTo(t.m_bias, -frametime);

    // The screen shows this frame already: nothing to finish or show.
    bool unchanged = t.m_unchanged && t.m_unchanged();
    if (paced && !unchanged)
    {
        if (t.m_finish)
            t.m_finish();
        float ready = Seconds(start, Platform::Counter());
        t.m_lead.Add(ready > 0.0f ? ready : 0.0f, FrameTime(t));
        int64_t show = start + Ticks(t.m_lead.Lead());
        if (t.m_paced && show > t.m_next)
            show = t.m_next;
        SleepUntil(show);
    }
    if (t.m_present && !unchanged)
        t.m_present();

    if (t.m_paced)
        SleepUntil(t.m_next);
}

void Ticker::SetFrameOrder(FrameOrder order)
{
    QUB_ASSERT(!g_ticker.m_firsttickqueued);
    g_ticker.m_order = order;
    g_ticker.m_paced = false;
    g_ticker.m_lead.Reset(kFirstLead);
}

void Ticker::TickFrame()
{
    if (g_ticker.m_order == FrameOrder::Latched)
        TickerImpl::LatchedFrame(g_ticker);
    else
        TickerImpl::PipelinedFrame(g_ticker);
}

bool Ticker::Finished() { return !g_ticker.m_entitycount; }

void Ticker::Shutdown()
{
    TickerData &t = g_ticker;
    while (t.m_autoreleased.Count())
    {
        Entity *e = t.m_autoreleased.Last();
        --e->m_ref;
        e->m_autorelease = 0;
        t.m_autoreleased.RemoveSwap(-1);
    }
    t.m_quitframe = t.m_frame;
    t.m_quitting = 1;
    if (t.m_shutdown)
        t.m_shutdown();
}

int Ticker::Frame() { return g_ticker.m_frame.load(std::memory_order_relaxed); }

double Ticker::GameSeconds() { return g_ticker.m_gameseconds; }

bool Ticker::IsGameThread() { return t_gamethread; }

void Ticker::SetDrawHooks(BeginDrawFn begin, GroupDoneFn group)
{
    g_ticker.m_begindraw = begin;
    g_ticker.m_groupdone = group;
}

void Ticker::SetShutdownHook(ShutdownFn hook) { g_ticker.m_shutdown = hook; }

void Ticker::SetPresentHook(PresentFn hook) { g_ticker.m_present = hook; }

void Ticker::SetFinishHook(FinishFn hook) { g_ticker.m_finish = hook; }

void Ticker::SetUnchangedHook(UnchangedFn hook) { g_ticker.m_unchanged = hook; }

void Ticker::SetStallHook(StallFn hook) { g_ticker.m_stall = hook; }

void Ticker::TickRunsLong()
{
    TickerData &t = g_ticker;
    if (t_gamethread && t.m_gamethread && t.m_order == FrameOrder::Latched && t.m_stall)
        t.m_drawtick.Push(kTickRunsLong);
}

Ticker::LatchFn Ticker::SetLatchHook(LatchFn hook)
{
    LatchFn old = g_ticker.m_latch;
    g_ticker.m_latch = hook;
    return old;
}

void Ticker::RunGameTick()
{
    bool was = t_gamethread;
    t_gamethread = true;
    TickerImpl::GameTick(g_ticker);
    t_gamethread = was;
}

void Ticker::RunDrawTick() { TickerImpl::DrawTick(g_ticker); }

void Ticker::StopGameThread()
{
    TickerData &t = g_ticker;
    if (!t.m_gamethread)
        return;
    // The thread may still be finishing the game tick queued last; it then
    // reads this 0 and leaves its loop.
    t.m_gametick.Push(0);
    delete t.m_gamethread;
    t.m_gamethread = nullptr;
    // Drain the thread's messages so a later Setup starts from empty queues.
    while (t.m_drawtick.Pop())
    {
    }
    t.m_firsttickqueued = false;
}

void Ticker::ResetForTest()
{
    TickerData &t = g_ticker;
    // Stop first: the game thread may still be in the tick queued last.
    StopGameThread();
    QUB_ASSERT(t.m_entitycount == 0 && t.m_autoreleased.Count() == 0);
    t.m_timer.Get();
    t.m_deltatime = 0.0f;
    t.m_bias = 0.0f;
    t.m_fps = 0.0f;
    t.m_quitting = 0;
    t.m_quitframe = t.m_frame;
    t.m_pokeinterval = 20;
    t.m_pokebudget = 0;
    t.m_begindraw = nullptr;
    t.m_groupdone = nullptr;
    t.m_shutdown = nullptr;
    t.m_present = nullptr;
    t.m_finish = nullptr;
    t.m_unchanged = nullptr;
    t.m_latch = nullptr;
    t.m_stall = nullptr;
    SetFrameOrder(FrameOrder::Pipelined);
}

float Ticker::DeltaTime() { return g_ticker.m_deltatime; }
float Ticker::Bias() { return g_ticker.m_bias.load(); }
float Ticker::PresentLeadTime() { return g_ticker.m_lead.Lead(); }
int Ticker::EntityCount() { return g_ticker.m_entitycount; }
int Ticker::PendingCount() { return g_ticker.m_pending.Count(); }

} // namespace qub

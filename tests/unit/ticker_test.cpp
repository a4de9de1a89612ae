// The ticker driven by hand on one thread (RunGameTick / RunDrawTick) with a
// stepped clock: entity life cycle, tick order, poke passes, delta clamping
// and the fatal reports. Every test leaves the ticker empty, because its
// static teardown aborts when entities are left.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "entity.h"
#include "fakeclock.h"
#include "logcapture.h"
#include "platform.h"
#include "ticker.h"
#include "timer.h"
#include "worldentity.h"

using namespace qub;
using qub::test::FakeClock;
using qub::test::LogCapture;

namespace
{

// What the probes did, in order: "I:A" InitGame, "G:A" TickGame, "D:A"
// TickDraw, "~A" destroyed; the draw hooks add "begin" and "group:N".
std::vector<std::string> g_events;

class Probe : public Entity
{
public:
    explicit Probe(std::string name, int gamegroup = GAMEGROUP_DEFAULT,
                   int drawgroup = DRAWGROUP_DEFAULT)
      : m_name(std::move(name)), m_label("<probe> " + m_name)
    {
        m_gamegroup = gamegroup;
        m_drawgroup = drawgroup;
    }
    ~Probe() override
    {
        g_events.push_back("~" + m_name);
        if (m_held)
            Ticker::Unref(m_held);
    }

    char const *GetName() override { return m_label.c_str(); }
    void InitGame() override
    {
        Entity::InitGame();
        g_events.push_back("I:" + m_name);
        if (m_oninit)
            m_oninit();
    }
    void TickGame(float seconds) override
    {
        if (m_callbase)
            Entity::TickGame(seconds);
        m_gamedelta = seconds;
        g_events.push_back("G:" + m_name);
        if (m_ongame)
            m_ongame();
    }
    void TickDraw(float seconds) override
    {
        if (m_callbase)
            Entity::TickDraw(seconds);
        m_drawdelta = seconds;
        g_events.push_back("D:" + m_name);
        if (m_ondraw)
            m_ondraw();
    }

    // Keeps a reference on `other`, dropped by the destructor.
    void Hold(Entity *other)
    {
        Ticker::Ref(other);
        m_held = other;
    }
    void SetTickState(int state) { m_tickstate = state; }

    std::string m_name, m_label;
    bool m_callbase = true;
    float m_gamedelta = -1.0f, m_drawdelta = -1.0f;
    std::function<void()> m_oninit, m_ongame, m_ondraw;
    Entity *m_held = nullptr;
};

std::string Addr(void const *p)
{
    char buf[32];
    snprintf(buf, sizeof(buf), "%p", p);
    return buf;
}

bool Has(std::string const &event)
{
    for (auto const &e : g_events)
        if (e == event)
            return true;
    return false;
}

// The real line of a check in the engine's sources: the first line of the
// file that contains `marker`.
int LineOf(char const *file, char const *marker)
{
    std::ifstream in(std::string(QUB_SOURCE_DIR) + file);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n)
        if (line.find(marker) != std::string::npos)
            return n;
    ADD_FAILURE() << marker << " not found in " << file;
    return -1;
}

std::string TickerReport(char const *marker, std::string const &text)
{
    return "ERROR: assertion at ticker:" + std::to_string(LineOf("src/ticker.cpp", marker)) +
           ": " + text;
}

// Quit and tick until every entity is gone (poke passes included).
void Drain()
{
    Ticker::Shutdown();
    for (int i = 0; i < 1000 && !Ticker::Finished(); ++i)
        Ticker::RunGameTick();
    ASSERT_TRUE(Ticker::Finished());
}

class TickerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Ticker::ResetForTest(); // after the fake clock: the ticker's timer starts from it
        g_events.clear();
    }
    void TearDown() override
    {
        Drain();
        Ticker::ResetForTest();
        g_events.clear();
    }

    // Lines logged since the last call.
    std::vector<std::string> TakeLines()
    {
        auto lines = m_log.Lines();
        m_log.Clear();
        return lines;
    }

    FakeClock m_clock;
    LogCapture m_log;
};

using Events = std::vector<std::string>;

TEST_F(TickerTest, UnreferencedEntityLivesUntilShutdownAndDiesTwoTicksLater)
{
    Probe *a = new Probe("A");
    EXPECT_EQ(a->RefCount(), 1);
    EXPECT_TRUE(a->IsAutoreleased());
    EXPECT_FALSE(Ticker::Finished()); // pending counts, before any game tick
    EXPECT_EQ(Ticker::PendingCount(), 1);

    Ticker::RunDrawTick(); // still pending: not drawn
    EXPECT_EQ(g_events, Events{});

    for (int i = 0; i < 3; ++i)
    {
        Ticker::RunGameTick();
        Ticker::RunDrawTick();
    }
    EXPECT_EQ(g_events, (Events{"I:A", "G:A", "D:A", "G:A", "D:A", "G:A", "D:A"}));
    EXPECT_EQ(Ticker::PendingCount(), 0);
    EXPECT_EQ(Ticker::EntityCount(), 1);

    g_events.clear();
    Ticker::Shutdown();
    EXPECT_EQ(a->RefCount(), 0);
    EXPECT_FALSE(a->IsAutoreleased());

    Ticker::RunGameTick(); // scheduled by the scan, then skipped
    Ticker::RunDrawTick();
    EXPECT_TRUE(a->IsScheduled());
    EXPECT_EQ(g_events, Events{});
    EXPECT_FALSE(Ticker::Finished());

    Ticker::RunGameTick();
    EXPECT_EQ(g_events, Events{"~A"});
    EXPECT_TRUE(Ticker::Finished());
    EXPECT_EQ(TakeLines(), std::vector<std::string>{}); // no "destructor called directly"
}

TEST_F(TickerTest, RefTakesOverTheAutoreleaseReference)
{
    Probe *a = new Probe("A");
    Ticker::Ref(a);
    EXPECT_EQ(a->RefCount(), 1);
    EXPECT_FALSE(a->IsAutoreleased());
    Ticker::Ref(a);
    // Every reference counted here is given back below; an Unref too many
    // would be fatal.
    ASSERT_EQ(a->RefCount(), 2);
    EXPECT_EQ(Ticker::Unref(a), 1);

    // Shutdown only drops autorelease references: a stays owned.
    Ticker::RunGameTick();
    Ticker::Shutdown();
    ASSERT_EQ(a->RefCount(), 1);
    Ticker::RunGameTick();
    EXPECT_FALSE(a->IsScheduled());
    EXPECT_EQ(Ticker::Unref(a), 0);
}

TEST_F(TickerTest, RefBeforeTheNextScanRevivesAnEntity)
{
    Probe *a = new Probe("A");
    Ticker::Ref(a);
    Ticker::RunGameTick();
    EXPECT_EQ(Ticker::Unref(a), 0);
    Ticker::Ref(a);
    g_events.clear();
    for (int i = 0; i < 3; ++i)
    {
        Ticker::RunGameTick();
        Ticker::RunDrawTick();
    }
    EXPECT_FALSE(a->IsScheduled());
    EXPECT_EQ(g_events, (Events{"G:A", "D:A", "G:A", "D:A", "G:A", "D:A"}));
    EXPECT_EQ(Ticker::Unref(a), 0);
}

// Where the count falls to zero decides when the entity goes: from entity
// code in either tick it is scheduled by the next game tick and deleted by
// the one after.
TEST_F(TickerTest, CountFallingToZeroInATickDeletesTwoGameTicksLater)
{
    for (bool fromdraw : {false, true})
    {
        SCOPED_TRACE(fromdraw ? "unref in a draw tick" : "unref in a game tick");
        g_events.clear();
        Probe *a = new Probe("A");
        Probe *owner = new Probe("O");
        Ticker::Ref(a);
        bool drop = false;
        auto unref = [&] {
            if (drop)
            {
                drop = false;
                Ticker::Unref(a);
            }
        };
        (fromdraw ? owner->m_ondraw : owner->m_ongame) = unref;
        Ticker::RunGameTick();
        Ticker::RunDrawTick();

        drop = true;
        Ticker::RunGameTick(); // a game tick drops it here...
        Ticker::RunDrawTick(); // ...or this draw tick
        EXPECT_FALSE(drop);
        EXPECT_FALSE(a->IsScheduled());

        g_events.clear();
        Ticker::RunGameTick();
        EXPECT_TRUE(a->IsScheduled());
        EXPECT_EQ(g_events, Events{"G:O"});
        Ticker::RunGameTick();
        EXPECT_EQ(g_events, (Events{"G:O", "~A", "G:O"}));

        owner->m_ongame = owner->m_ondraw = nullptr;
        Drain();
        Ticker::ResetForTest();
    }
}

// A destructor dropping a reference inside the scan: seen by the same scan
// when the entity's draw list comes later in the walk, else by the next.
TEST_F(TickerTest, DestructorDroppingAReferenceDuringTheScan)
{
    struct Case
    {
        int childdrawgroup;
        int ticksafterownerdeleted;
    } const cases[] = {{12, 1}, {5, 2}};
    for (Case const &c : cases)
    {
        SCOPED_TRACE("child in draw group " + std::to_string(c.childdrawgroup));
        Probe *owner = new Probe("O");
        Probe *child = new Probe("C", Entity::GAMEGROUP_DEFAULT, c.childdrawgroup);
        owner->Hold(child);
        Ticker::RunGameTick();
        Ticker::Shutdown(); // the owner drops to 0
        Ticker::RunGameTick();
        EXPECT_TRUE(owner->IsScheduled());
        g_events.clear();
        Ticker::RunGameTick();
        ASSERT_TRUE(Has("~O"));
        EXPECT_FALSE(Has("~C"));
        for (int i = 1; i < c.ticksafterownerdeleted; ++i)
        {
            Ticker::RunGameTick();
            EXPECT_FALSE(Has("~C"));
        }
        Ticker::RunGameTick();
        EXPECT_TRUE(Has("~C"));
        EXPECT_TRUE(Ticker::Finished());
        Ticker::ResetForTest();
    }
}

TEST_F(TickerTest, EntitiesCreatedInOneTickJoinInReverseOrder)
{
    Probe *x = new Probe("X");
    bool created = false;
    x->m_ongame = [&created] {
        if (created)
            return;
        created = true;
        new Probe("A");
        new Probe("B");
        new Probe("C");
    };
    Ticker::RunGameTick(); // X joins and creates A, B, C
    EXPECT_EQ(Ticker::PendingCount(), 3);
    g_events.clear();
    Ticker::RunGameTick();
    Ticker::RunDrawTick();
    Ticker::RunGameTick();
    Ticker::RunDrawTick();
    EXPECT_EQ(g_events, (Events{"I:C", "I:B", "I:A",                 //
                                "G:X", "G:C", "G:B", "G:A",          //
                                "D:X", "D:C", "D:B", "D:A",          //
                                "G:X", "G:C", "G:B", "G:A",          //
                                "D:X", "D:C", "D:B", "D:A"}));
}

TEST_F(TickerTest, EntitiesRegisteredByInitGameJoinTheSameInsertion)
{
    Probe *a = new Probe("A");
    a->m_oninit = [] { new Probe("B"); };
    Ticker::RunGameTick();
    EXPECT_EQ(Ticker::PendingCount(), 0);
    EXPECT_EQ(g_events, (Events{"I:A", "I:B", "G:A", "G:B"}));
}

TEST_F(TickerTest, GroupsRunInNumberOrderWithDrawHooksAroundThem)
{
    new Probe("g4d13", 4, 13);
    new Probe("g0d5", 0, 5);
    new Probe("g2d9", 2, 9);
    Ticker::SetDrawHooks([] { g_events.push_back("begin"); },
                         [](int group) { g_events.push_back("group:" + std::to_string(group)); });
    Ticker::RunGameTick();
    g_events.clear();
    Ticker::RunGameTick();
    Ticker::RunDrawTick();
    EXPECT_EQ(g_events, (Events{"G:g0d5", "G:g2d9", "G:g4d13",                      //
                                "begin", "D:g0d5", "group:5", "group:6", "group:7", //
                                "group:8", "D:g2d9", "group:9", "group:10",         //
                                "group:11", "group:12", "D:g4d13", "group:13"}));
}

TEST_F(TickerTest, BrokenTickBookkeepingIsLoggedAndTickingGoesOn)
{
    Probe *a = new Probe("A");
    a->m_callbase = false;
    std::string const game = "ERROR: entity <probe> A [" + Addr(a) + "] missed super game tick\n";
    std::string const draw = "ERROR: entity <probe> A [" + Addr(a) + "] missed super draw tick\n";
    for (int i = 0; i < 2; ++i)
    {
        Ticker::RunGameTick();
        Ticker::RunDrawTick();
    }
    EXPECT_EQ(TakeLines(), (std::vector<std::string>{game, draw, game, draw}));
    EXPECT_EQ(g_events, (Events{"I:A", "G:A", "D:A", "G:A", "D:A"}));

    a->m_callbase = true;
    a->SetTickState(3);
    Ticker::RunGameTick();
    a->SetTickState(1);
    Ticker::RunDrawTick();
    EXPECT_EQ(TakeLines(),
              (std::vector<std::string>{"ERROR: entity <probe> A [" + Addr(a) + "] not idle for game tick\n",
                                        "ERROR: entity <probe> A [" + Addr(a) + "] not idle for draw tick\n"}));

    // The base operations called outside the ticker.
    a->Entity::TickGame(0.0f);
    a->SetTickState(0);
    a->Entity::TickDraw(0.0f);
    a->SetTickState(0);
    EXPECT_EQ(TakeLines(), (std::vector<std::string>{"ERROR: invalid entity game tick\n",
                                                     "ERROR: invalid entity draw tick\n"}));
}

TEST_F(TickerTest, SlowGameTickIsClampedToAFifteenthAndResetsTheBias)
{
    Probe *a = new Probe("A");
    m_clock.Advance(0.016);
    Ticker::RunGameTick();
    EXPECT_NEAR(Ticker::DeltaTime(), 0.016f, 1e-6f);
    EXPECT_NEAR(Ticker::Bias(), 0.016f, 1e-6f);
    m_clock.Advance(0.020);
    Ticker::RunGameTick();
    EXPECT_NEAR(Ticker::Bias(), 0.036f, 1e-6f);

    m_clock.Advance(0.5);
    Ticker::RunGameTick();
    Ticker::RunDrawTick();
    EXPECT_EQ(Ticker::DeltaTime(), 0.06666667f);
    EXPECT_EQ(a->m_gamedelta, 0.06666667f);
    EXPECT_EQ(a->m_drawdelta, 0.06666667f);
    EXPECT_EQ(Ticker::Bias(), 0.0f);
}

// The game's clock goes with the frames drawn, in the steps the game ticks
// took: a clamped step counts as the fifteenth it was cut to.
TEST_F(TickerTest, GameSecondsAddUpTheDrawnTicksSteps)
{
    new Probe("A");
    double clock = Ticker::GameSeconds();
    m_clock.Advance(0.016);
    Ticker::RunGameTick();
    EXPECT_EQ(Ticker::GameSeconds(), clock) << "not drawn yet";
    Ticker::RunDrawTick();
    m_clock.Advance(0.5);
    Ticker::RunGameTick();
    Ticker::RunDrawTick();
    EXPECT_NEAR(Ticker::GameSeconds() - clock, 0.016 + 0.06666667, 1e-6);
}

// One entity held by an owner that never goes away.
TEST_F(TickerTest, PokePassForcesAStuckEntityDown)
{
    struct Case
    {
        int refs;
        std::vector<std::string> lines;
    } const cases[] = {
        {2, {"ERROR: poking <probe> A\n", "ERROR: poking <probe> A\n",
             "ERROR: 1 entities stuck after 20 frames, poked 2\n"}},
        // The draw-list entry is at 0 by then and is not poked.
        {1, {"ERROR: poking <probe> A\n", "ERROR: 1 entities stuck after 20 frames, poked 1\n"}},
    };
    for (Case const &c : cases)
    {
        SCOPED_TRACE("count " + std::to_string(c.refs));
        g_events.clear();
        Probe *a = new Probe("A");
        for (int i = 0; i < c.refs; ++i)
            Ticker::Ref(a);
        Ticker::RunGameTick();
        Ticker::Shutdown();
        TakeLines();
        for (int i = 1; i < 20; ++i)
            Ticker::RunGameTick();
        EXPECT_EQ(TakeLines(), std::vector<std::string>{});
        EXPECT_EQ(a->RefCount(), c.refs);

        Ticker::RunGameTick(); // 20 ticks after Shutdown
        EXPECT_EQ(TakeLines(), c.lines);
        EXPECT_EQ(a->RefCount(), 0);
        EXPECT_TRUE(a->IsScheduled()); // by the same tick's scan
        EXPECT_FALSE(Has("~A"));
        Ticker::RunGameTick();
        EXPECT_TRUE(Has("~A"));
        EXPECT_TRUE(Ticker::Finished());
        Ticker::ResetForTest();
    }
}

// Collects, per game tick after Shutdown, the "stuck" summary lines.
std::vector<std::pair<int, std::string>> RunPokes(LogCapture &log, int ticks)
{
    std::vector<std::pair<int, std::string>> out;
    for (int t = 1; t <= ticks && !Ticker::Finished(); ++t)
    {
        log.Clear();
        Ticker::RunGameTick();
        for (auto const &line : log.Lines())
            if (line.find("stuck") != std::string::npos)
                out.emplace_back(t, line);
    }
    return out;
}

TEST_F(TickerTest, PokePassesFallOnHalvingIntervals)
{
    Probe *a = new Probe("A");
    for (int i = 0; i < 12; ++i)
        Ticker::Ref(a);
    Ticker::RunGameTick();
    Ticker::Shutdown();
    auto const passes = RunPokes(m_log, 100);
    std::vector<std::pair<int, std::string>> const expected = {
        {20, "ERROR: 1 entities stuck after 20 frames, poked 2\n"},
        {30, "ERROR: 1 entities stuck after 10 frames, poked 2\n"},
        {35, "ERROR: 1 entities stuck after 5 frames, poked 2\n"},
        {36, "ERROR: 1 entities stuck after 2 frames, poked 2\n"},
        {37, "ERROR: 1 entities stuck after 1 frames, poked 2\n"},
        {38, "ERROR: 1 entities stuck after 1 frames, poked 2\n"},
    };
    EXPECT_EQ(passes, expected);
    EXPECT_TRUE(Ticker::Finished()); // deleted at tick 39
}

// Each pass may give 2 x previous + 2 pokes, one per list entry with a
// count left.
TEST_F(TickerTest, PokeBudgetGrowsAndCountsListEntries)
{
    Probe *e[3];
    for (auto &p : e)
    {
        p = new Probe("E");
        for (int i = 0; i < 5; ++i)
            Ticker::Ref(p);
    }
    Ticker::RunGameTick();
    Ticker::Shutdown();
    auto const passes = RunPokes(m_log, 100);
    std::vector<std::pair<int, std::string>> const expected = {
        {20, "ERROR: 3 entities stuck after 20 frames, poked 2\n"},  // budget 2
        {30, "ERROR: 3 entities stuck after 10 frames, poked 6\n"},  // budget 6, 6 entries
        {35, "ERROR: 3 entities stuck after 5 frames, poked 6\n"},   // two reach 0
        {36, "ERROR: 3 entities stuck after 2 frames, poked 1\n"},   // before the scan deletes them
    };
    EXPECT_EQ(passes, expected);
    EXPECT_TRUE(Ticker::Finished());
}

TEST_F(TickerTest, SecondShutdownRestartsThePokeCount)
{
    Probe *a = new Probe("A");
    Ticker::Ref(a);
    Ticker::RunGameTick();
    Ticker::Shutdown();
    for (int i = 0; i < 10; ++i)
        Ticker::RunGameTick();
    Ticker::Shutdown();
    auto const passes = RunPokes(m_log, 100);
    ASSERT_FALSE(passes.empty());
    EXPECT_EQ(passes[0], std::make_pair(20, std::string("ERROR: 1 entities stuck after 20 frames, poked 1\n")));
}

// Shutdown has already dropped the autorelease references when this one is
// made, so it lives on its own until a poke takes that reference; it must
// not stay on the autorelease list once deleted.
TEST_F(TickerTest, EntityMadeAfterShutdownIsPokedOffTheAutoreleaseList)
{
    Ticker::Shutdown();
    Probe *a = new Probe("A");
    auto const passes = RunPokes(m_log, 100);
    EXPECT_EQ(passes, (std::vector<std::pair<int, std::string>>{
                          {20, "ERROR: 1 entities stuck after 20 frames, poked 1\n"}}));
    EXPECT_TRUE(Has("~A"));
    EXPECT_TRUE(Ticker::Finished());
    (void)a;
    Ticker::ResetForTest(); // checks that the autorelease list is empty
}

TEST_F(TickerTest, BaseEntitiesAndTheirDefaults)
{
    Entity *e = new Entity();
    WorldEntity *w = new WorldEntity();
    EXPECT_STREQ(e->GetName(), "<entity>");
    EXPECT_STREQ(w->GetName(), "<worldentity>");
    EXPECT_EQ(e->GameGroup(), 1);
    EXPECT_EQ(e->DrawGroup(), 8);
    EXPECT_EQ(w->m_position, vec3(0, 0, 0));
    EXPECT_EQ(w->m_velocity, vec3(0, 0, 0));
    Ticker::RunGameTick();
    Ticker::RunDrawTick();
    EXPECT_EQ(TakeLines(), std::vector<std::string>{});
}

// The real threads: the first TickFrame queues the first game tick and
// waits for it, so entities made before it are inserted and game-ticked
// before the first draw tick.
TEST_F(TickerTest, FirstFrameRunsTheFirstGameTickBeforeDrawing)
{
    Ticker::Setup(0.0f);
    new Probe("A");
    Ticker::TickFrame();
    Ticker::StopGameThread(); // lets the game tick queued by the frame finish
    EXPECT_EQ(g_events, (Events{"I:A", "G:A", "D:A", "G:A"}));
}

TEST_F(TickerTest, PacingSleepsOnlyWithAFrameRate)
{
    Ticker::Setup(0.0f);
    for (int i = 0; i < 10; ++i)
        Ticker::TickFrame();
    Ticker::StopGameThread();
    EXPECT_EQ(m_clock.Sleeps(), std::vector<int>{});

    Ticker::ResetForTest();
    Ticker::Setup(60.0f);
    Ticker::TickFrame(); // bias 0: waits 1/60 s from the game tick's start
    Ticker::StopGameThread();
    EXPECT_EQ(m_clock.Sleeps(), std::vector<int>{17});
}

// Time spent in a game tick, on the game thread, as the clock sees it.
class Busy : public Entity
{
public:
    explicit Busy(FakeClock &clock) : m_clock(clock) {}
    void TickGame(float seconds) override
    {
        Entity::TickGame(seconds);
        m_clock.Advance(0.001 * (1 + m_ticks++ % 7));
    }

private:
    FakeClock &m_clock;
    int m_ticks = 0;
};

TEST_F(TickerTest, PacingKeepsASixtiethWhileTheGameThreadRuns)
{
    // The game tick queued at the end of a frame runs while the main thread
    // waits; whenever it resets the timer and adds to the bias, the wait
    // stays within one frame and the frames keep their mean.
    Ticker::Setup(60.0f);
    new Busy(m_clock);
    Ticker::TickFrame();
    Timer total;
    m_clock.ClearSleeps();
    int const frames = 600;
    for (int i = 0; i < frames; ++i)
        Ticker::TickFrame();
    double seconds = total.Poll();
    Ticker::StopGameThread();
    for (int ms : m_clock.Sleeps())
        ASSERT_LE(ms, 17) << "a doubled frame";
    EXPECT_NEAR(seconds, frames / 60.0, 1.0 / 60.0);
}

namespace
{
// Draw ticks, presents and sleeps of the main thread, in order.
std::vector<std::string> g_mainevents;
class DrawMark : public Entity
{
public:
    void TickDraw(float seconds) override
    {
        Entity::TickDraw(seconds);
        g_mainevents.push_back("draw");
    }
};
void MarkPresent() { g_mainevents.push_back("present"); }
void MarkSleep(int) { g_mainevents.push_back("sleep"); }
} // namespace

TEST_F(TickerTest, AFrameIsShownAsSoonAsItIsDrawnThenWaitsItsTime)
{
    Ticker::Setup(60.0f);
    new DrawMark();
    g_mainevents.clear();
    Ticker::SetPresentHook(MarkPresent);
    Platform::SleepFn before = Platform::SetSleepSource(MarkSleep);
    for (int i = 0; i < 3; ++i)
        Ticker::TickFrame();
    Platform::SetSleepSource(before);
    Ticker::StopGameThread();
    EXPECT_EQ(g_mainevents, (std::vector<std::string>{"draw", "present", "sleep", "draw", "present", "sleep",
                                                      "draw", "present", "sleep"}));
}

namespace
{
bool g_pipelinedunchanged = false;
bool MarkUnchanged()
{
    g_mainevents.push_back("unchanged?");
    return g_pipelinedunchanged;
}
} // namespace

TEST_F(TickerTest, AnUnchangedPipelinedFrameIsNotShownButWaitsItsTime)
{
    // Frame 1 drawn, 2 unchanged, 3 drawn.
    Ticker::Setup(60.0f);
    new DrawMark();
    g_mainevents.clear();
    Ticker::SetPresentHook(MarkPresent);
    Ticker::SetUnchangedHook(MarkUnchanged);
    Platform::SleepFn before = Platform::SetSleepSource(MarkSleep);
    for (int i = 0; i < 3; ++i)
    {
        g_pipelinedunchanged = i == 1;
        Ticker::TickFrame();
    }
    Platform::SetSleepSource(before);
    Ticker::StopGameThread();
    EXPECT_EQ(g_mainevents, (std::vector<std::string>{"draw", "unchanged?", "present", "sleep",
                                                      "draw", "unchanged?", "sleep",
                                                      "draw", "unchanged?", "present", "sleep"}));
}

namespace
{
std::vector<int> g_stillsleeps;
void SleepWithoutTime(int ms) { g_stillsleeps.push_back(ms); }
} // namespace

TEST_F(TickerTest, AFrameWaitsAtMostAFifthOfASecondToPayBackItsLead)
{
    // Sleeps that take no time: each frame is a whole frame ahead of the
    // clock, and the ticker would wait ever longer to pay the lead back.
    Ticker::Setup(60.0f);
    Ticker::TickFrame();
    g_stillsleeps.clear();
    Platform::SleepFn before = Platform::SetSleepSource(SleepWithoutTime);
    for (int i = 0; i < 14; ++i)
        Ticker::TickFrame();
    Platform::SetSleepSource(before);
    Ticker::StopGameThread();
    // The first frame is a third of a millisecond behind from the one before.
    EXPECT_EQ(g_stillsleeps, (std::vector<int>{16, 33, 50, 66, 83, 100, 116, 133, 150, 166, 183, 200, 200, 200}));
    EXPECT_NEAR(Ticker::Bias(), -0.2f, 1e-4f);
}

namespace
{
// Main-thread sleeps of a frame that take no time, as their lengths.
std::vector<int> g_freesleeps;
std::atomic<int> g_freesleepcount{0};
void FreeSleep(int ms)
{
    g_freesleeps.push_back(ms);
    ++g_freesleepcount;
}

// Advances the clock by `m_step` inside each game tick, after the tick's
// own reset, but only once the main thread has slept for the frame that
// queued the tick (or not at all): the main thread's wait is fixed while
// the tick runs, and must be measured from that tick's reset.
class LateBusy : public Entity
{
public:
    LateBusy(FakeClock &clock, double step) : m_clock(clock), m_step(step) {}
    void TickGame(float seconds) override
    {
        Entity::TickGame(seconds);
        // The first tick runs while the main thread waits for it.
        for (int i = 0; m_ticks++ && i < 1000000 && g_freesleepcount == m_seen; ++i)
            std::this_thread::yield();
        m_seen = g_freesleepcount;
        m_clock.Advance(m_step);
    }

private:
    FakeClock &m_clock;
    double m_step;
    int m_seen = 0;
    int m_ticks = 0;
};
} // namespace

TEST_F(TickerTest, ACappedFrameWaitsAFifthOfASecondFromTheRunningTicksReset)
{
    // 5 ms of every game tick pass while the main thread already waits: the
    // cap's 0.2 s count from the queued tick's reset, not from the reset of
    // the tick before (which would make 195 ms).
    Ticker::Setup(60.0f);
    new LateBusy(m_clock, 0.005);
    g_freesleeps.clear();
    g_freesleepcount = 0;
    Platform::SleepFn before = Platform::SetSleepSource(FreeSleep);
    for (int i = 0; i < 40; ++i)
        Ticker::TickFrame();
    Platform::SetSleepSource(before);
    Ticker::StopGameThread();
    ASSERT_GE(g_freesleeps.size(), 30u);
    std::vector<int> last(g_freesleeps.end() - 10, g_freesleeps.end());
    EXPECT_EQ(last, std::vector<int>(10, 200));
    EXPECT_NEAR(Ticker::Bias(), -0.2f, 1e-4f);
}

TEST_F(TickerTest, AGameTickAfterTheClockSteppedBackSeesNoTime)
{
    Probe *a = new Probe("A");
    m_clock.Advance(0.016);
    Ticker::RunGameTick();
    m_clock.Advance(-3600.0);
    Ticker::RunGameTick();
    EXPECT_EQ(a->m_gamedelta, 0.0f);
    EXPECT_NEAR(Ticker::Bias(), 0.016f, 1e-6f);
}

namespace
{
// The latched order's hooks and ticks, in order, with the fake clock's
// time (ms since the first latch) where it matters.
std::vector<std::string> g_latched;
void LatchMark() { g_latched.push_back("latch"); }
void FinishMark() { g_latched.push_back("finish"); }
void PresentMark() { g_latched.push_back("present"); }
class TickMark : public Entity
{
public:
    // First of the game ticks: the clock as the tick began.
    TickMark() { m_gamegroup = GAMEGROUP_BEFORE; }
    void TickGame(float seconds) override
    {
        Entity::TickGame(seconds);
        g_latched.push_back("game");
        m_deltas.push_back(seconds);
        m_starts.push_back(Platform::Counter());
    }
    void TickDraw(float seconds) override
    {
        Entity::TickDraw(seconds);
        g_latched.push_back("draw");
    }
    std::vector<float> m_deltas;
    std::vector<int64_t> m_starts;
};

class LatchedFrameTest : public TickerTest
{
protected:
    void SetUp() override
    {
        TickerTest::SetUp();
        g_latched.clear();
        Ticker::SetFrameOrder(Ticker::FrameOrder::Latched);
        Ticker::SetLatchHook(LatchMark);
        Ticker::SetFinishHook(FinishMark);
        Ticker::SetPresentHook(PresentMark);
    }
};
} // namespace

TEST_F(LatchedFrameTest, InputIsReadJustBeforeTheGameTickAndTheFrameShownAfterRendering)
{
    Ticker::Setup(60.0f);
    new TickMark();
    for (int i = 0; i < 3; ++i)
        Ticker::TickFrame();
    Ticker::StopGameThread();
    // The first frame has no deadline to be shown against, so no finish.
    EXPECT_EQ(g_latched, (std::vector<std::string>{"latch", "game", "draw", "present",
                                                   "latch", "game", "draw", "finish", "present",
                                                   "latch", "game", "draw", "finish", "present"}));
    // Each frame: the sleep to its show time, then to the next deadline.
    EXPECT_EQ(m_clock.SleepsUntil().size(), 5u);
    EXPECT_EQ(m_clock.Sleeps(), std::vector<int>{});
}

namespace
{
bool g_unchanged = false;
bool UnchangedMark()
{
    g_latched.push_back("unchanged?");
    return g_unchanged;
}
} // namespace

TEST_F(LatchedFrameTest, AnUnchangedFrameIsNeitherFinishedNorShownButKeepsTheBeat)
{
    // Frame 1 drawn, 2 and 3 unchanged, 4 drawn again.
    Ticker::SetUnchangedHook(UnchangedMark);
    Ticker::Setup(60.0f);
    TickMark *mark = new TickMark();
    new Busy(m_clock);
    std::vector<float> leads;
    for (int i = 0; i < 4; ++i)
    {
        g_unchanged = i == 1 || i == 2;
        Ticker::TickFrame();
        leads.push_back(Ticker::PresentLeadTime());
    }
    Ticker::StopGameThread();
    EXPECT_EQ(g_latched, (std::vector<std::string>{
                             "latch", "game", "draw", "unchanged?", "present",
                             "latch", "game", "draw", "unchanged?",
                             "latch", "game", "draw", "unchanged?",
                             "latch", "game", "draw", "unchanged?", "finish", "present",
                         }));
    // No render time from the frames not drawn.
    EXPECT_EQ(leads[1], leads[0]);
    EXPECT_EQ(leads[2], leads[0]);
    // The unchanged frames only sleep to the next deadline; ticks stay on
    // the beat.
    EXPECT_EQ(m_clock.SleepsUntil().size(), 1u + 1u + 1u + 2u);
    ASSERT_EQ(mark->m_starts.size(), 4u);
    for (size_t i = 2; i < mark->m_starts.size(); ++i)
        EXPECT_NEAR((mark->m_starts[i] - mark->m_starts[i - 1]) * 1e-9, 1.0 / 60.0, 2e-6) << "tick " << i;
}

TEST_F(LatchedFrameTest, GameTicksBeginOnTheBeatAndFramesShowASteadyLeadAfterIt)
{
    // A game tick that takes 1 to 7 ms of the clock: ticks still begin
    // exactly 1/60 s apart, and each frame's two sleeps (to its show time,
    // then to the next tick) add up to the frame minus the tick.
    Ticker::Setup(60.0f);
    TickMark *mark = new TickMark();
    new Busy(m_clock);
    Ticker::TickFrame();
    int const frames = 300;
    for (int i = 0; i < frames; ++i)
        Ticker::TickFrame();
    Ticker::StopGameThread();
    ASSERT_EQ(mark->m_starts.size(), (size_t)frames + 1);
    for (size_t i = 2; i < mark->m_starts.size(); ++i)
        ASSERT_NEAR((mark->m_starts[i] - mark->m_starts[i - 1]) * 1e-9, 1.0 / 60.0, 2e-6) << "tick " << i;
    for (size_t i = 2; i < mark->m_deltas.size(); ++i)
        ASSERT_NEAR(mark->m_deltas[i], 1.0f / 60.0f, 2e-6f);
    // The lead has come down to what the frames needed (7 ms at most) and
    // the margin.
    EXPECT_NEAR(Ticker::PresentLeadTime(), 0.007f + 0.001f, 1e-4f);
    // Between frames the bias holds the frame the next tick will pay.
    EXPECT_NEAR(Ticker::Bias(), -1.0f / 60.0f, 1e-4f);
}

namespace
{
std::vector<int64_t> g_deadlines;
void SleepUntilWithoutTime(int64_t when) { g_deadlines.push_back(when); }
} // namespace

TEST_F(LatchedFrameTest, ACappedFrameEndsAFifthOfASecondAfterItsTicksReset)
{
    // Sleeps that take no time: every frame is ahead of the clock, until
    // the cap holds the frame to 0.2 s from the reset of its game tick,
    // of which the tick itself took 1 to 7 ms.
    Ticker::Setup(60.0f);
    TickMark *mark = new TickMark();
    new Busy(m_clock);
    Ticker::TickFrame();
    g_deadlines.clear();
    Platform::SleepUntilFn before = Platform::SetSleepUntilSource(SleepUntilWithoutTime);
    int const frames = 30;
    for (int i = 0; i < frames; ++i)
        Ticker::TickFrame();
    Platform::SetSleepUntilSource(before);
    Ticker::StopGameThread();
    // Two sleeps a frame: the show time, then the next tick's deadline.
    ASSERT_EQ(g_deadlines.size(), 2u * frames);
    for (int i = frames - 10; i < frames; ++i)
        EXPECT_NEAR((g_deadlines[2 * i + 1] - mark->m_starts[i + 1]) * 1e-9, 0.2, 1e-6) << "frame " << i;
    EXPECT_NEAR(Ticker::Bias(), -0.2f, 1e-4f);
}

TEST_F(LatchedFrameTest, NoWaitIsLongerThanTheCapWhenTheClockStepsBack)
{
    // An hour back while the frame is drawn: the deadline, fixed on the
    // clock before the step, lies an hour ahead.
    Ticker::Setup(60.0f);
    TickMark *mark = new TickMark();
    (void)mark;
    Ticker::TickFrame();
    Ticker::TickFrame();
    class Stepper : public Entity
    {
    public:
        explicit Stepper(FakeClock &clock) : m_clock(clock) { m_drawgroup = 13; }
        void TickDraw(float seconds) override
        {
            Entity::TickDraw(seconds);
            if (m_armed)
                m_clock.Advance(-3600.0), m_armed = false;
        }
        FakeClock &m_clock;
        bool m_armed = false;
    };
    Stepper *stepper = new Stepper(m_clock);
    Ticker::TickFrame(); // inserts it
    m_clock.ClearSleeps();
    stepper->m_armed = true;
    Ticker::TickFrame();
    Ticker::TickFrame();
    Ticker::StopGameThread();
    for (double s : m_clock.SleepsUntil())
        EXPECT_LE(s, 0.2 + 1e-6);
    EXPECT_FALSE(m_clock.SleepsUntil().empty());
}

// A game tick that runs long (a picture decoding) asks for the stall hook
// and waits for its answer: in the latched order the main thread, waiting
// for the tick, runs the hook once a call. Nowhere else does the call wait
// for anything.
namespace
{

std::atomic<int> g_stalls{0};
std::atomic<bool> g_stalledonmain{true};

void StallMark()
{
    g_stalledonmain = g_stalledonmain && !Ticker::IsGameThread();
    ++g_stalls;
}

class LongTick : public Entity
{
public:
    void TickGame(float seconds) override
    {
        Entity::TickGame(seconds);
        for (int asked = 1; asked <= 3; ++asked)
        {
            Ticker::TickRunsLong();
            if (!m_answered)
                continue;
            // Real time: the main thread answers while this tick runs.
            for (int ms = 0; ms < 10000 && g_stalls < asked; ++ms)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    bool m_answered = true;
};

} // namespace

TEST_F(LatchedFrameTest, ATickThatRunsLongHasTheMainThreadRunTheStallHook)
{
    g_stalls = 0;
    g_stalledonmain = true;
    Ticker::SetStallHook(StallMark);
    Ticker::Setup(60.0f);
    new LongTick();
    Ticker::TickFrame(); // inserts it and ticks it once
    Ticker::StopGameThread();
    EXPECT_EQ(g_stalls, 3);
    EXPECT_TRUE(g_stalledonmain);
}

TEST_F(TickerTest, ATickThatRunsLongAsksNothingInThePipelinedOrder)
{
    g_stalls = 0;
    Ticker::SetStallHook(StallMark);
    Ticker::Setup(60.0f);
    LongTick *tick = new LongTick();
    tick->m_answered = false;
    for (int i = 0; i < 3; ++i)
        Ticker::TickFrame();
    Ticker::StopGameThread();
    Ticker::RunGameTick();
    EXPECT_EQ(g_stalls, 0);
}

// Death tests run in a fresh child process; the report goes to the real
// standard error, which must hold exactly the report line.
class TickerDeathTest : public testing::Test
{
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        Ticker::ResetForTest();
    }
    void TearDown() override
    {
        Drain();
        Ticker::ResetForTest();
    }
};

using Exactly = testing::Matcher<std::string const &>;

TEST_F(TickerDeathTest, NullPointers)
{
    EXPECT_DEATH(Ticker::Ref(nullptr),
                 Exactly(TickerReport("dereferencing nullptr entity", "dereferencing nullptr entity\n\n")));
    EXPECT_DEATH(Ticker::Unref(nullptr),
                 Exactly(TickerReport("dereferencing null entity", "dereferencing null entity\n\n")));
}

TEST_F(TickerDeathTest, UnrefOfAnUnreferencedEntity)
{
    Probe *a = new Probe("A");
    Ticker::Ref(a);
    Ticker::Unref(a);
    EXPECT_DEATH(Ticker::Unref(a), Exactly(TickerReport("dereferencing unreferenced entity",
                                                        "dereferencing unreferenced entity <probe> A\n\n")));
}

TEST_F(TickerDeathTest, UnrefOfAnAutoreleasedEntity)
{
    Probe *a = new Probe("A");
    EXPECT_DEATH(Ticker::Unref(a), Exactly(TickerReport("dereferencing autoreleased entity",
                                                        "dereferencing autoreleased entity <probe> A\n\n")));
}

TEST_F(TickerDeathTest, RefOfAScheduledEntity)
{
    Probe *a = new Probe("A");
    Ticker::RunGameTick();
    Ticker::Shutdown();
    Ticker::RunGameTick();
    ASSERT_TRUE(a->IsScheduled());
    EXPECT_DEATH(Ticker::Ref(a),
                 Exactly(TickerReport("referencing entity scheduled",
                                      "referencing entity scheduled for destruction <probe> A\n\n")));
}

TEST_F(TickerDeathTest, TeardownWithEntitiesLeft)
{
    EXPECT_DEATH(
        {
            new Probe("A");
            new Probe("B");
            exit(0);
        },
        Exactly(TickerReport("still %i entities in ticker", "still 2 entities in ticker\n\n")));
}

} // namespace

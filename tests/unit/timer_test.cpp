// The timer and the profiler on the stepped clock (exact sleeps), plus a few
// real-clock checks with bounds loose enough for a loaded machine.
#include <gtest/gtest.h>

#include <vector>

#include "fakeclock.h"
#include "platform.h"
#include "profiler.h"
#include "ticker.h"
#include "timer.h"

using namespace qub;
using qub::test::FakeClock;

namespace
{

TEST(TimerTest, WaitSleepsTheRemainderRoundedToWholeMilliseconds)
{
    FakeClock clock;
    struct Case
    {
        double elapsed; // since the reset
        float wait;
        std::vector<int> sleeps;
    } const cases[] = {
        {0.0, 0.0004f, {}},    // half a millisecond or less: no sleep
        {0.0, 0.0006f, {1}},   // just over: one millisecond
        {0.0, 0.0106f, {11}},  // 10.6 ms rounds to 11
        {0.004, 0.010f, {6}},  // the time already passed is subtracted
        {0.012, 0.010f, {}},   // already late
        {0.0, 0.0f, {}},
    };
    for (Case const &c : cases)
    {
        SCOPED_TRACE(c.wait);
        Timer t;
        clock.Advance(c.elapsed);
        clock.ClearSleeps();
        t.Wait(c.wait);
        EXPECT_EQ(clock.Sleeps(), c.sleeps);
    }
}

TEST(TimerTest, WaitMeasuresFromTheSameResetEveryTime)
{
    FakeClock clock;
    Timer t;
    t.Wait(0.0106f);
    t.Wait(0.0106f); // 11 ms have passed: nothing left
    t.Wait(0.020f);
    EXPECT_EQ(clock.Sleeps(), (std::vector<int>{11, 9}));
    EXPECT_NEAR(t.Poll(), 0.020f, 1e-6f);
}

TEST(TimerTest, WaitAfterTheClockSteppedBackSleepsNoLongerThanAsked)
{
    FakeClock clock;
    Timer t;
    clock.Advance(-3600.0); // the clock moved back an hour since the reset
    t.Wait(0.016f);
    EXPECT_EQ(clock.Sleeps(), (std::vector<int>{16}));
}

TEST(TimerTest, AtIsTheCounterReadingThatLongAfterTheReset)
{
    FakeClock clock;
    Timer t;
    int64_t reset = Platform::Counter();
    clock.Advance(0.003);
    EXPECT_EQ(t.At(0.0f), reset);
    EXPECT_EQ(t.At(0.25f), reset + 250000000);
}

TEST(TimerTest, GetResetsAndPollDoesNot)
{
    FakeClock clock;
    Timer t;
    clock.Advance(0.25);
    EXPECT_FLOAT_EQ(t.Poll(), 0.25f);
    clock.Advance(0.25);
    EXPECT_FLOAT_EQ(t.Poll(), 0.5f);
    EXPECT_FLOAT_EQ(t.Get(), 0.5f);
    EXPECT_EQ(t.Poll(), 0.0f);
    clock.Advance(0.001);
    EXPECT_FLOAT_EQ(t.Get(), 0.001f);
}

TEST(TimerTest, RealClock)
{
    Timer t;
    float a = t.Poll(), b = t.Poll();
    EXPECT_GE(a, 0.0f);
    EXPECT_GE(b, a);

    t.Get();
    EXPECT_LT(t.Poll(), 0.05f);

    t.Get();
    t.Wait(0.02f);
    float waited = t.Poll();
    EXPECT_GE(waited, 0.019f);
    EXPECT_LT(waited, 1.0f);
}

// The ticker files each Stop under its frame counter mod 32.
TEST(ProfilerTest, HistoryMeanAndMaximum)
{
    FakeClock clock;
    Ticker::ResetForTest();
    int const s = 7; // a section the ticker leaves alone
    for (int i = 0; i < Profiler::kHistory; ++i) // zero every slot
    {
        Ticker::RunGameTick();
        Profiler::Start(s);
        Profiler::Stop(s, Ticker::Frame());
    }
    int const frame = Ticker::Frame();

    Profiler::Start(s);
    clock.Advance(0.032);
    Profiler::Stop(s, Ticker::Frame());
    EXPECT_FLOAT_EQ(Profiler::GetHistory(s, frame), 0.032f);
    EXPECT_FLOAT_EQ(Profiler::GetMean(s), 0.001f);
    EXPECT_FLOAT_EQ(Profiler::GetMax(s), 0.032f);

    // A second Stop in the same frame measures from the first and replaces it.
    clock.Advance(0.016);
    Profiler::Stop(s, Ticker::Frame());
    EXPECT_FLOAT_EQ(Profiler::GetHistory(s, frame), 0.016f);
    EXPECT_FLOAT_EQ(Profiler::GetMax(s), 0.016f);

    Ticker::RunGameTick();
    Profiler::Start(s);
    clock.Advance(0.064);
    Profiler::Stop(s, Ticker::Frame());
    EXPECT_FLOAT_EQ(Profiler::GetHistory(s, frame + 1), 0.064f);
    EXPECT_FLOAT_EQ(Profiler::GetMean(s), (0.016f + 0.064f) * 0.03125f);
    EXPECT_FLOAT_EQ(Profiler::GetMax(s), 0.064f);

    // 32 frames later the same slot is reused.
    for (int i = 0; i < 32; ++i)
        Ticker::RunGameTick();
    Profiler::Start(s);
    Profiler::Stop(s, Ticker::Frame());
    EXPECT_EQ(Profiler::GetHistory(s, frame + 1), 0.0f);
    EXPECT_FLOAT_EQ(Profiler::GetMax(s), 0.016f);

    Ticker::ResetForTest();
}

TEST(ProfilerTest, GameTicksFillTheirSections)
{
    FakeClock clock;
    Ticker::ResetForTest();
    Ticker::RunGameTick();
    clock.Advance(0.010);
    Ticker::RunGameTick();
    Ticker::RunDrawTick();
    int const frame = Ticker::Frame();
    // Section 0 runs from one game tick's start to the next and is stopped
    // before the frame counter moves on; no time passes inside the ticks.
    EXPECT_FLOAT_EQ(Profiler::GetHistory(Profiler::StatGameFrame, frame - 1), 0.010f);
    EXPECT_EQ(Profiler::GetHistory(Profiler::StatGameTick, frame), 0.0f);
    EXPECT_EQ(Profiler::GetHistory(Profiler::StatDrawTick, frame), 0.0f);
    Ticker::ResetForTest();
}

} // namespace

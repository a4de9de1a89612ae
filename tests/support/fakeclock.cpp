/*
 * Hands the platform layer functions that read and advance one process-wide nanosecond counter; a
 * new FakeClock empties the shared sleep lists but goes on from the time the last one reached.
 */
#include "fakeclock.h"

#include <atomic>
#include <mutex>

#include "platform.h"

namespace qub::test
{

namespace
{

std::atomic<int64_t> g_now{1000000000};
std::mutex g_mutex;
std::vector<int> g_sleeps;
std::vector<double> g_sleepsuntil;

int64_t Now() { return g_now.load(); }

void Sleep(int ms)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_sleeps.push_back(ms);
    }
    g_now += (int64_t)ms * 1000000;
}

void SleepUntil(int64_t when)
{
    int64_t now = g_now.load();
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        // A deadline 5000000 ns ahead is recorded as 0.005. One already passed is recorded as 0.0
        // and leaves the counter alone, so a late deadline never turns the clock back.
        g_sleepsuntil.push_back(when > now ? (double)(when - now) * 1e-9 : 0.0);
    }
    if (when > now)
        g_now = when;
}

} // namespace

FakeClock::FakeClock()
{
    ClearSleeps();
    Platform::SetCounterSource(Now);
    Platform::SetSleepSource(Sleep);
    Platform::SetSleepUntilSource(SleepUntil);
}

FakeClock::~FakeClock()
{
    Platform::SetCounterSource(nullptr);
    Platform::SetSleepSource(nullptr);
    Platform::SetSleepUntilSource(nullptr);
}

// The 0.5 rounds to the nearest nanosecond; the cast alone would cut 15999999.9 down to 15999999.
void FakeClock::Advance(double seconds) { g_now += (int64_t)(seconds * 1e9 + 0.5); }

std::vector<int> FakeClock::Sleeps() const
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_sleeps;
}

void FakeClock::ClearSleeps()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_sleeps.clear();
    g_sleepsuntil.clear();
}

std::vector<double> FakeClock::SleepsUntil() const
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_sleepsuntil;
}

} // namespace qub::test

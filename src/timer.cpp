#include "timer.h"

#include "platform.h"

namespace qub
{

namespace
{

// Seconds per counter tick, computed once (the function-local static is a
// one-time initialisation guard, so the first use cannot race).
float SecondsPerTick()
{
    static float const factor = 1.0f / (float)Platform::CounterFrequency();
    return factor;
}

float Seconds(int64_t from, int64_t to)
{
    return (float)(to - from) * SecondsPerTick();
}

} // namespace

Timer::Timer() : m_last(Platform::Counter()) {}

float Timer::Get()
{
    int64_t now = Platform::Counter();
    int64_t then = m_last.exchange(now);
    return Seconds(then, now);
}

float Timer::Poll() const
{
    int64_t then = m_last.load();
    return Seconds(then, Platform::Counter());
}

void Timer::Wait(float seconds) const
{
    // A negative elapsed time (the clock moved back) would otherwise turn
    // into a sleep as long as the step.
    float elapsed = Poll();
    float remaining = elapsed > 0.0f ? seconds - elapsed : seconds;
    if (remaining > 0.0005f)
        Platform::SleepMs((int)(remaining * 1000.0f + 0.5f));
}

int64_t Timer::At(float seconds) const
{
    return m_last.load() + (int64_t)((double)seconds * (double)Platform::CounterFrequency() + 0.5);
}

} // namespace qub

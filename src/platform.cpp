// The parts of the seam that are the same everywhere: the clock, sleep and
// output sources a test may put in front of the platform's own.
#include "platform.h"

#include <atomic>

#include "platform_native.h"

namespace qub::Platform
{

namespace
{

constinit std::atomic<CounterFn> g_counter{nullptr};
constinit std::atomic<SleepFn> g_sleep{nullptr};
constinit std::atomic<OutputFn> g_output{nullptr};

} // namespace

int64_t Counter()
{
    CounterFn fn = g_counter.load(std::memory_order_relaxed);
    return fn ? fn() : NativeCounter();
}

// Every platform's clock counts nanoseconds, so a stepped clock and the real
// one share one frequency.
int64_t CounterFrequency() { return 1000000000; }

void SleepMs(int ms)
{
    SleepFn fn = g_sleep.load(std::memory_order_relaxed);
    fn ? fn(ms) : NativeSleep(ms);
}

void DebugOutput(char const *line)
{
    OutputFn fn = g_output.load(std::memory_order_acquire);
    fn ? fn(line) : NativeOutput(line);
}

FILE *OpenDataFile(char const *path, bool binary, OpenError *why, int *error)
{
    OpenError ignoredwhy;
    int ignorederror;
    why = why ? why : &ignoredwhy;
    error = error ? error : &ignorederror;
    *why = OpenError::None;
    *error = 0;
    return NativeOpen(path, binary, why, error);
}

CounterFn SetCounterSource(CounterFn fn) { return g_counter.exchange(fn); }
SleepFn SetSleepSource(SleepFn fn) { return g_sleep.exchange(fn); }
OutputFn SetOutputSink(OutputFn fn) { return g_output.exchange(fn); }

} // namespace qub::Platform

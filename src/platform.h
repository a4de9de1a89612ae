// The platform seam: monotonic clock, sleep, the debug-output sink and the
// debugger break. Everything the engine needs from the operating system
// besides threads (see thread.h) goes through here.
//
// All functions are safe from any thread. The clock and sleep sources can be
// replaced by tests (before any thread runs) so timing code can be stepped.
#pragma once

#include <cstdint>

namespace qub::Platform
{

// Monotonic counter and its frequency (ticks per second).
int64_t Counter();
int64_t CounterFrequency();

void SleepMs(int ms);

// Writes one whole line to the debug output. Lines written from different
// threads never mix.
void DebugOutput(char const *line);

bool DebuggerAttached();
// Breaks into an attached debugger; does nothing without one.
void DebugBreak();

using CounterFn = int64_t (*)();
using SleepFn = void (*)(int ms);
using OutputFn = void (*)(char const *line);

// Null restores the real source. Returns the previous one.
CounterFn SetCounterSource(CounterFn fn);
SleepFn SetSleepSource(SleepFn fn);
OutputFn SetOutputSink(OutputFn fn);

} // namespace qub::Platform

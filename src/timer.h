// High-resolution timer in seconds on the monotonic counter. The stored
// reading is atomic: one thread may reset it while another polls or waits.
#pragma once

#include <atomic>
#include <cstdint>

namespace qub
{

class Timer
{
public:
    Timer();

    // Seconds since the last reset; resets to now.
    float Get();
    // Seconds since the last reset.
    float Poll() const;
    // Sleeps until about `seconds` have passed since the last reset; sleeps
    // only when more than half a millisecond remains, rounded to whole ms,
    // and never longer than `seconds` (a clock stepped back since the reset
    // counts as no time passed).
    void Wait(float seconds) const;
    // The counter reading `seconds` after the last reset: a deadline for
    // Platform::SleepUntil.
    int64_t At(float seconds) const;

private:
    std::atomic<int64_t> m_last;
};

} // namespace qub

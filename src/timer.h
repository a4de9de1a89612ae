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
    // only when more than half a millisecond remains, rounded to whole ms.
    void Wait(float seconds) const;

private:
    std::atomic<int64_t> m_last;
};

} // namespace qub

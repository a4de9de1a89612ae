// A clock tests step by hand. While alive it replaces the platform counter
// and both sleeps: a sleep advances the clock and is recorded instead of
// waiting (a sleep to a deadline advances it to the deadline).
#pragma once

#include <cstdint>
#include <vector>

namespace qub::test
{

class FakeClock
{
public:
    FakeClock();
    ~FakeClock();

    void Advance(double seconds);
    // Sleeps requested since construction or the last ClearSleeps, in ms.
    std::vector<int> Sleeps() const;
    void ClearSleeps();
    // Sleeps to a deadline since construction or the last ClearSleeps: how
    // far ahead each deadline was, in seconds (0 for one already passed).
    std::vector<double> SleepsUntil() const;
};

} // namespace qub::test

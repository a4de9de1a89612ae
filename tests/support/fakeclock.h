// A clock tests step by hand. While alive it replaces the platform counter
// and sleep: a sleep advances the clock and is recorded instead of waiting.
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
};

} // namespace qub::test

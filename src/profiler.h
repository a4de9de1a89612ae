// Per-section timing with a 32-frame history. Sections 0..13; the ticker
// uses 0 (game tick to game tick), 1 (game tick), 2 (draw tick) and 3 (the
// hand-over to the game thread). A section is used by one thread at a time.
// The caller names the frame a measure belongs to (the ticker passes its
// game-tick count), so the profiler depends on no scheduler.
#pragma once

#include "timer.h"

namespace qub
{

class Profiler
{
public:
    static constexpr int kSections = 14;
    static constexpr int kHistory = 32;

    enum
    {
        StatGameFrame = 0,
        StatGameTick,
        StatDrawTick,
        StatHandover,
    };

    static void Start(int section);
    // Files the time since Start (or the last Stop) in slot frame % 32.
    static void Stop(int section, int frame);

    static float GetMean(int section);
    static float GetMax(int section);
    static float GetHistory(int section, int slot);
};

} // namespace qub

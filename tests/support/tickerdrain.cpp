/*
 * Runs the ticker until its entities are gone: both public drains share one bounded loop, and the
 * ticker is reset only after that loop has left none alive.
 */
#include "tickerdrain.h"

#include "scene.h"
#include "ticker.h"

namespace qub::test
{

namespace
{

bool Drain(int maxframes, bool draw)
{
    Ticker::Shutdown();
    for (int i = 0; i < maxframes && Ticker::EntityCount(); ++i)
    {
        Ticker::RunGameTick();
        if (draw)
            Ticker::RunDrawTick();
    }
    if (Ticker::EntityCount())
        return false;
    Ticker::ResetForTest();
    return true;
}

} // namespace

bool DrainTicker(int maxframes) { return Drain(maxframes, true); }

bool DrainGameTicks(int maxticks) { return Drain(maxticks, false); }

void ReleaseSceneCamera()
{
    if (g_scene)
        g_scene->ReleaseDefaultCamera();
    // Stops early once nothing is left, and gives up quietly after three ticks.
    for (int i = 0; i < 3 && Ticker::EntityCount(); ++i)
        Ticker::RunGameTick();
}

} // namespace qub::test

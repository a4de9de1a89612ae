#include "tickerdrain.h"

#include "ticker.h"

namespace qub::test
{

bool DrainTicker(int maxframes)
{
    Ticker::Shutdown();
    for (int i = 0; i < maxframes && Ticker::EntityCount(); ++i)
    {
        Ticker::RunGameTick();
        Ticker::RunDrawTick();
    }
    if (Ticker::EntityCount())
        return false;
    Ticker::ResetForTest();
    return true;
}

} // namespace qub::test

// Ends every entity the way the program does when it quits (Ticker::Shutdown,
// then game and draw ticks until none is left) and resets the ticker, so the
// next test starts from an empty ticker. Runs the ticks on the calling
// thread; with a GL context, the draw ticks also free the GPU objects the
// dying entities handed over.
#pragma once

namespace qub::test
{

// False when entities are still alive after maxframes frames.
bool DrainTicker(int maxframes = 64);

} // namespace qub::test

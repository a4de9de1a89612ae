// Ends every entity the way the program does when it quits (Ticker::Shutdown,
// then game and draw ticks until none is left) and resets the ticker, so the
// next test starts from an empty ticker. Runs the ticks on the calling
// thread; with a GL context, the draw ticks also free the GPU objects the
// dying entities handed over.
#pragma once

namespace qub::test
{

// False when entities are still alive after maxframes frames; the ticker is
// then left as it is.
bool DrainTicker(int maxframes = 64);

// The same with game ticks only, for tests without a GL context. A limit
// under 20 ticks also checks that everything died of its own references:
// the ticker's first poke comes 20 game ticks after Shutdown.
bool DrainGameTicks(int maxticks);

// Lets the scene (if there is one) give its own camera back and runs the
// few game ticks that end it: before each drawing test, and at exit, before
// the ticker's teardown counts what is left.
void ReleaseSceneCamera();

} // namespace qub::test

#include "mainloop.h"

#include <cstdlib>
#include <cstring>

#include "gpu/lazyframe.h"
#include "ticker.h"
#include "windowsystem.h"

namespace qub
{

namespace
{

// QUB_DRAW_EVERY_FRAME=1 (any value but empty or "0"): every frame drawn
// and shown, as without the lazy frame.
bool DrawEveryFrame()
{
    char const *v = getenv("QUB_DRAW_EVERY_FRAME");
    return v && *v && strcmp(v, "0") != 0;
}

bool Unchanged() { return LazyFrame::End(); }

} // namespace

void MainLoop::Run()
{
    // Input read just before the game tick that uses it, the frame rendered
    // and then shown at its time (ticker.h); a frame that repeats the one
    // on screen is neither drawn nor shown (gpu/lazyframe.h).
    Ticker::SetFrameOrder(Ticker::FrameOrder::Latched);
    Ticker::SetFinishHook(LazyFrame::Finish);
    Ticker::SetPresentHook(WindowSystem::Present);
    LazyFrame::Enable(!DrawEveryFrame());
    Ticker::SetUnchangedHook(Unchanged);
    while (!Ticker::Finished())
        Ticker::TickFrame();
    Ticker::SetUnchangedHook(nullptr);
    LazyFrame::Enable(false);
    Ticker::SetPresentHook(nullptr);
    Ticker::SetFinishHook(nullptr);
}

} // namespace qub

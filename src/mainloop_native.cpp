#include "mainloop.h"

#include "gpu/lazyframe.h"
#include "ticker.h"
#include "windowsystem.h"

namespace qub
{

void MainLoop::Run()
{
    // Input read just before the game tick that uses it, the frame rendered
    // and then shown at its time (ticker.h); a frame that repeats the one
    // on screen is neither drawn nor shown (gpu/lazyframe.h).
    Ticker::SetFrameOrder(Ticker::FrameOrder::Latched);
    Ticker::SetFinishHook(LazyFrame::Finish);
    Ticker::SetPresentHook(WindowSystem::Present);
    LazyFrame::Enable(!LazyFrame::EveryFrameAsked());
    Ticker::SetUnchangedHook(LazyFrame::End);
    while (!Ticker::Finished())
        Ticker::TickFrame();
    Ticker::SetUnchangedHook(nullptr);
    LazyFrame::Enable(false);
    Ticker::SetPresentHook(nullptr);
    Ticker::SetFinishHook(nullptr);
}

} // namespace qub

#include "mainloop.h"

#include "gpu/gl.h"
#include "ticker.h"
#include "windowsystem.h"

namespace qub
{

namespace
{

void Finish() { QUB_GL(Finish); }

} // namespace

void MainLoop::Run()
{
    // Input read just before the game tick that uses it, the frame rendered
    // and then shown at its time (ticker.h).
    Ticker::SetFrameOrder(Ticker::FrameOrder::Latched);
    Ticker::SetFinishHook(Finish);
    Ticker::SetPresentHook(WindowSystem::Present);
    while (!Ticker::Finished())
        Ticker::TickFrame();
    Ticker::SetPresentHook(nullptr);
    Ticker::SetFinishHook(nullptr);
}

} // namespace qub

#include "mainloop.h"

#include "ticker.h"
#include "windowsystem.h"

namespace qub
{

void MainLoop::Run()
{
    // The swap comes inside the frame, before its wait (ticker.h).
    Ticker::SetPresentHook(WindowSystem::Present);
    while (!Ticker::Finished())
        Ticker::TickFrame();
    Ticker::SetPresentHook(nullptr);
}

} // namespace qub

#include "mainloop.h"

#include <SDL.h>

#include "ticker.h"

namespace qub
{

namespace
{

void Swap() { SDL_GL_SwapBuffers(); }

} // namespace

void MainLoop::Run()
{
    // The swap comes inside the frame, before its wait (ticker.h).
    Ticker::SetPresentHook(Swap);
    while (!Ticker::Finished())
        Ticker::TickFrame();
    Ticker::SetPresentHook(nullptr);
}

} // namespace qub

#include "mainloop.h"

#include <SDL.h>

#include "ticker.h"

namespace qub
{

void MainLoop::Run()
{
    while (!Ticker::Finished())
    {
        Ticker::TickFrame();
        SDL_GL_SwapBuffers();
    }
}

} // namespace qub

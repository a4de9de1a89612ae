#include "mainloop.h"

#include <emscripten/emscripten.h>

#include "ticker.h"

namespace qub
{

namespace
{

int g_drawn = 0;

// Called by the browser once per display refresh; the browser shows the
// canvas by itself when the callback returns, so no present hook, and the
// ticker's wait does nothing on this thread (platform_web.cpp).
//
// Every call draws a frame: a game tick still running (the game thread
// queued behind the page's own work for a core) is waited for, here on the
// page's thread, which meanwhile carries out what the game thread asks of
// it. Skipping the call instead would cost a whole refresh for a tick late
// by a millisecond.
void Frame()
{
    if (Ticker::Finished())
    {
        emscripten_cancel_main_loop();
        return;
    }
    Ticker::TickFrame();
    // For the page and its tests: the frames drawn so far (one a call) and
    // the game's clock at the last one.
    EM_ASM({
        Module['framesCalled'] = Module['framesDrawn'] = $0;
        Module['gameSeconds'] = $1;
    }, ++g_drawn, Ticker::GameSeconds());
}

} // namespace

void MainLoop::Run()
{
    // Never returns: the browser owns the loop from here, and main's locals
    // stay where they are.
    emscripten_set_main_loop(Frame, 0, 1);
}

} // namespace qub

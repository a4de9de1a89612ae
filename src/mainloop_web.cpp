#include "mainloop.h"

#include <emscripten/emscripten.h>

#include "ticker.h"

namespace qub
{

namespace
{

int g_called = 0;
int g_drawn = 0;

// Called by the browser once per display refresh; the browser shows the
// canvas by itself when the callback returns, so no present hook, and the
// ticker's wait does nothing on this thread (platform_web.cpp).
void Frame()
{
    if (Ticker::Finished())
    {
        emscripten_cancel_main_loop();
        return;
    }
    // For the page and its tests: the browser's calls so far, the frames
    // drawn in them and the game's clock at the frame drawn last.
    if (!Ticker::FrameReady())
    {
        EM_ASM({ Module['framesCalled'] = $0; }, ++g_called);
        return;
    }
    // Read while the game thread is idle: the tick TickFrame queues moves it.
    double clock = Ticker::GameSeconds();
    Ticker::TickFrame();
    EM_ASM({
        Module['framesCalled'] = $0;
        Module['framesDrawn'] = $1;
        Module['gameSeconds'] = $2;
    }, ++g_called, ++g_drawn, clock);
}

} // namespace

void MainLoop::Run()
{
    // Never returns: the browser owns the loop from here, and main's locals
    // stay where they are.
    emscripten_set_main_loop(Frame, 0, 1);
}

} // namespace qub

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
void Frame()
{
    if (Ticker::Finished())
    {
        emscripten_cancel_main_loop();
        return;
    }
    if (!Ticker::FrameReady())
        return;
    Ticker::TickFrame();
    // For the page and its tests: frames drawn so far (a skipped turn
    // draws none).
    EM_ASM({ Module['framesDrawn'] = $0; }, ++g_drawn);
}

} // namespace

void MainLoop::Run()
{
    // Never returns: the browser owns the loop from here, and main's locals
    // stay where they are.
    emscripten_set_main_loop(Frame, 0, 1);
}

} // namespace qub

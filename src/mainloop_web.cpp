#include "mainloop.h"

#include <emscripten/emscripten.h>

#include "gpu/lazyframe.h"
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
//
// Every call runs a frame: a game tick still running (the game thread
// queued behind the page's own work for a core) is waited for, here on the
// page's thread, which meanwhile carries out what the game thread asks of
// it. Skipping the call instead would cost a whole refresh for a tick late
// by a millisecond. A frame that repeats the one on screen makes no GL call
// at all (gpu/lazyframe.h), and a canvas not drawn to in a call keeps
// showing what it showed: the page composites nothing new for it.
void Frame()
{
    if (Ticker::Finished())
    {
        emscripten_cancel_main_loop();
        return;
    }
    Ticker::TickFrame();
    if (!LazyFrame::Skipped())
        ++g_drawn;
    // For the page and its tests: the frames run (one a call) and drawn so
    // far, and the game's clock at the last one.
    EM_ASM({
        Module['framesCalled'] = $0;
        Module['framesDrawn'] = $1;
        Module['gameSeconds'] = $2;
    }, ++g_called, g_drawn, Ticker::GameSeconds());
}

} // namespace

void MainLoop::Run()
{
    LazyFrame::Enable(!LazyFrame::EveryFrameAsked());
    Ticker::SetUnchangedHook(LazyFrame::End);
    // Never returns: the browser owns the loop from here, and main's locals
    // stay where they are.
    emscripten_set_main_loop(Frame, 0, 1);
}

} // namespace qub

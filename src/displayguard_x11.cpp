#include "displayguard.h"

// Before Xlib, whose macros (None, Success) would take its names.
#include "platform.h"

#include <X11/Xlib.h>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "log.h"

namespace qub
{

namespace
{

// The connection that asked whether the display answers, kept until the
// window exists: an X server resets when its last client leaves, and SDL
// connecting during that reset finds no GLX ("OpenGL not available").
Display *g_probe = nullptr;

// Xlib ends the process when this returns, so it must not: nothing of the
// run can be saved (the game thread is mid-frame), only said.
int LostConnection(Display *)
{
    Log::Error("lost the connection to the X display\n");
    _exit(1);
}

int ProtocolError(Display *display, XErrorEvent *event)
{
    char text[256] = "";
    XGetErrorText(display, event->error_code, text, sizeof(text));
    Log::Error("X error on request %d: %s; the window is gone\n", (int)event->request_code, text);
    _exit(1);
}

} // namespace

bool DisplayGuard::Available()
{
    // The program reads keys, never text, so the input method SDL opens
    // needs no compose table; for a UTF-8 locale Xlib would parse one of
    // some 6 000 lines there, a tenth of the time to the first frame. A
    // table the user names is read as ever (~/.XCompose only when named).
    Platform::SetEnvironmentDefault("XCOMPOSEFILE", "/dev/null");
    char const *driver = getenv("SDL_VIDEODRIVER");
    if (driver && *driver && strcmp(driver, "x11"))
        return true;
    char const *name = getenv("DISPLAY");
    if (!name || !*name)
    {
        Log::Error("cannot open an X display: DISPLAY is not set\n");
        return false;
    }
    if (!g_probe)
        g_probe = XOpenDisplay(name);
    if (!g_probe)
    {
        Log::Error("cannot open the X display \"%s\"\n", name);
        return false;
    }
    return true;
}

void DisplayGuard::Install()
{
    if (g_probe)
        XCloseDisplay(g_probe);
    g_probe = nullptr;
    XSetIOErrorHandler(LostConnection);
    XSetErrorHandler(ProtocolError);
}

} // namespace qub

/*
 * The constructor resolves the XTest function before it opens the display, so a non-null display
 * tells Key that both are ready.
 */
#include "fakekeys.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

FakeKeys::FakeKeys()
{
    m_xtst = dlopen("libXtst.so.6", RTLD_NOW);
    if (m_xtst)
        m_fake = (int (*)(void *, unsigned int, int, unsigned long))dlsym(m_xtst, "XTestFakeKeyEvent");
    if (!m_fake)
    {
        // Read once into a variable, since dlerror clears its message.
        char const *e = dlerror();
        m_error = std::string("no XTest: ") + (e ? e : "libXtst.so.6 not found");
        return;
    }
    m_display = XOpenDisplay(nullptr);
    if (!m_display)
        m_error = "no X display";
}

FakeKeys::~FakeKeys()
{
    // Closed before the library, whose code Xlib may still call while closing.
    if (m_display)
        XCloseDisplay((Display *)m_display);
    if (m_xtst)
        dlclose(m_xtst);
}

void FakeKeys::Key(char const *name, bool down)
{
    if (!m_display)
        return;
    Display *d = (Display *)m_display;
    m_fake(d, XKeysymToKeycode(d, XStringToKeysym(name)), down, 0);
    XFlush(d);
}

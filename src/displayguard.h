// The window system's side of the application shell: whether a display
// can be reached at all before SDL tries one (and, on X, what Xlib is told
// before SDL connects), and what happens when the connection goes away in
// the middle of a run. On Windows, where there is
// no connection to lose, it gives SDL's window what SDL leaves out (Alt+F4,
// the program's icon).
//
// Without a display SDL 1.2 falls back to a text-mode driver and fails
// obscurely; a lost X connection makes Xlib exit() mid-frame, and static
// teardown then finds the game thread running and live entities (an abort
// and a core). Here both end with one Error line and status 1 instead.
//
// Threads: main thread; the handlers run on whichever thread Xlib calls
// from, and only log and end the process.
#pragma once

namespace qub
{

class DisplayGuard
{
public:
    // False when no display can be reached, with one Error line saying why.
    // True where the platform has no such notion, or when SDL was told to
    // use another video driver.
    static bool Available();

    // Called once the window exists: from then on a lost connection or an
    // X protocol error (such as another client destroying the window) logs
    // an Error line and ends the process with status 1 at once. Available's
    // own connection is kept until here, so that the server does not reset
    // (last client gone) while SDL connects. On Windows: hooks Alt+F4 and
    // sets the window's icon.
    static void Install();
};

} // namespace qub

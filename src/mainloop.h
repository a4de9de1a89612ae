// The main-loop driver: who turns the frames. On native platforms a plain
// loop on the main thread: while the ticker holds an entity, TickFrame in
// the latched order (input read just before its game tick, the frame
// rendered, then swapped through the present hook at its time on a steady
// beat); the loop test comes first, so a run with no entity draws no
// frame. In a browser (mainloop_web.cpp) the page owns the loop: Run hands
// a pipelined turn to the browser's frame callback and never returns;
// every call draws a frame, waiting for a game tick that is late rather
// than losing a whole refresh to it.
//
// Threads: main thread, after the application shell is up.
#pragma once

namespace qub
{

class MainLoop
{
public:
    // Returns once the ticker holds no entity (natively; see above).
    static void Run();
};

} // namespace qub

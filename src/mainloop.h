// The main-loop driver: who turns the frames. On native platforms a plain
// loop on the main thread: while the ticker holds an entity, TickFrame,
// which swaps the buffers through its present hook as soon as the frame is
// drawn, before waiting out the frame time; the loop test comes first, so
// a run with no entity draws no frame. A platform whose host owns the loop (a browser) drives
// the same turn from the host's callback instead.
//
// Threads: main thread, after the application shell is up.
#pragma once

namespace qub
{

class MainLoop
{
public:
    // Returns once the ticker holds no entity.
    static void Run();
};

} // namespace qub

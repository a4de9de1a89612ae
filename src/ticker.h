// The process-wide scheduler: entity registration and reference counting,
// deferred destruction, and the frame driven on two threads.
//
// Threads: game ticks (TickGame, the destruction scan, entity destructors,
// insertion and InitGame) run on the game thread; draw ticks (TickDraw) on
// the main thread, which owns the GL context. The two never overlap; the
// queues between them order every access, so entities take no locks.
// Register, Ref, Unref and Shutdown are called from entity code on whichever
// thread is ticking, and on the main thread during start-up, before the
// first TickFrame lets a game tick run. Setup, TickFrame and Finished belong
// to the main loop.
#pragma once

#include "entity.h"

namespace qub
{

class Ticker
{
public:
    static void Register(Entity *entity);
    static void Ref(Entity *entity);
    // Returns the new count; the entity dies two game ticks after it hit 0.
    static int Unref(Entity *entity);

    // Starts the game thread. The first TickFrame queues the first game tick,
    // so no game tick runs while start-up creates entities.
    static void Setup(float fps);

    // How TickFrame orders a frame; both run game tick, draw tick, game
    // tick, draw tick, never two at once, on their own threads.
    enum class FrameOrder
    {
        // Waits for the game tick queued by the frame before, runs the draw
        // tick (in which input is read), queues the next game tick,
        // shows the frame (the present hook) and waits out the frame time
        // (in whole milliseconds) while that tick runs. A host that calls
        // frames back (a browser) uses this order: the game tick runs
        // between its calls.
        Pipelined,
        // Sleeps to the frame's deadline, reads input (the latch hook), runs
        // the game tick and waits for it, runs the draw tick, lets the frame
        // finish rendering (the finish hook), shows it (the present hook) a
        // steady lead after the frame's deadline (PresentLead), then sleeps
        // to the next deadline. Input read just before the game tick shows
        // in the frame that follows, and the frames are shown on a steady
        // beat; the game tick runs while nothing renders.
        Latched,
    };
    // Before the first TickFrame (or after StopGameThread). Pipelined until
    // set.
    static void SetFrameOrder(FrameOrder order);

    // One frame, in the order set. Pacing keeps the game ticks
    // 1 / fps apart on average (the bias carries what a frame was late or
    // early), and no frame waits more than 0.2 s beyond the bias, counted
    // from the reset of the latest game tick (the one running, in the
    // pipelined order).
    static void TickFrame();
    static bool Finished();
    static void Shutdown();

    // Game ticks run so far (read atomically, from any thread).
    static int Frame();
    // Game time at the frame drawn last: the sum of the delta times of the
    // game ticks drawn so far. Main thread.
    static double GameSeconds();
    // True on the game thread (and inside RunGameTick).
    static bool IsGameThread();

    // What the draw tick does around the draw groups: `begin` before group 5
    // (reset the scene, clear the buffers), `group` after every draw group
    // (render what it queued). Set once by the renderer; null does nothing.
    using BeginDrawFn = void (*)();
    using GroupDoneFn = void (*)(int group);
    static void SetDrawHooks(BeginDrawFn begin, GroupDoneFn group);
    // Called at the end of every Shutdown, on the thread that called it: a
    // facility that holds an entity for the whole run (the scene's own
    // camera) lets go of it there, so the entity dies with the others
    // instead of being poked. Null does nothing.
    using ShutdownFn = void (*)();
    static void SetShutdownHook(ShutdownFn hook);
    // Shows the frame TickFrame just drew (the buffer swap), on the main
    // thread. Set by the main loop; null leaves showing to the caller of
    // TickFrame.
    using PresentFn = void (*)();
    static void SetPresentHook(PresentFn hook);
    // Latched order, paced frames: waits until the frame just drawn is
    // rendered (glFinish), before the wait for its show time, so that
    // showing it takes no rendering. Set by the main loop; null skips it.
    using FinishFn = void (*)();
    static void SetFinishHook(FinishFn hook);
    // Asked once the draw tick is done, before the next game tick is
    // queued; true when the frame repeats the one on screen and nothing of
    // it was drawn (the lazy frame, gpu/lazyframe.h). Such a frame is not
    // shown and, in the latched order, neither finished nor sampled for the
    // show lead; the pacing is the same. Set by the main loop; null: every
    // frame is shown.
    using UnchangedFn = bool (*)();
    static void SetUnchangedHook(UnchangedFn hook);
    // Latched order: reads input into the devices (the SDL backend's), on
    // the main thread while the game thread is idle, just before each game
    // tick is queued. Set by the input backend; null does nothing. Returns
    // the hook it replaces (a test's scripted keys go on after it).
    using LatchFn = void (*)();
    static LatchFn SetLatchHook(LatchFn hook);
    // Latched order: what the main thread does while it waits for a game
    // tick that runs long (the shell's: read the window's events, so that a
    // close is seen while a large picture decodes). The work that runs long
    // asks for it with TickRunsLong, from the game thread, as often as it
    // wants an answer; each call runs the hook once. Elsewhere (the
    // pipelined order, RunGameTick, no hook) the call does nothing.
    using StallFn = void (*)();
    static void SetStallHook(StallFn hook);
    static void TickRunsLong();

    // Deterministic driving for tests, on one thread; the program never
    // calls these.
    static void RunGameTick();
    static void RunDrawTick();
    // Stops the game thread started by Setup (teardown does it otherwise).
    static void StopGameThread();
    // Back to the state after static initialisation (game thread stopped,
    // every hook cleared, pipelined order); no entity may be left.
    static void ResetForTest();
    static float DeltaTime();
    static float Bias();
    // Latched order: seconds from a paced frame's deadline to its show time.
    static float PresentLeadTime();
    static int EntityCount();
    static int PendingCount();
};

} // namespace qub

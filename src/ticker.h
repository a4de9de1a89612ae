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
    // One frame: waits for the game tick, runs the draw tick, queues the
    // next game tick, shows the frame (the present hook) and then waits
    // out the rest of the frame time. Showing before the wait puts a frame
    // on screen as soon as it is drawn, a frame sooner than after it.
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
    // thread while the next game tick runs. Set by the main loop; null
    // leaves showing to the caller of TickFrame.
    using PresentFn = void (*)();
    static void SetPresentHook(PresentFn hook);

    // Deterministic driving for tests, on one thread; the program never
    // calls these.
    static void RunGameTick();
    static void RunDrawTick();
    // Stops the game thread started by Setup (teardown does it otherwise).
    static void StopGameThread();
    // Back to the state after static initialisation (game thread stopped,
    // draw and shutdown hooks cleared); no entity may be left.
    static void ResetForTest();
    static float DeltaTime();
    static float Bias();
    static int EntityCount();
    static int PendingCount();
};

} // namespace qub

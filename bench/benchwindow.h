// The window of the benchmarks that draw: one 640 x 480 window with a GL
// context (double-buffered, 16-bit depth, opened through windowsystem.h as the
// program opens it) with Video::Setup run on it, opened once for the whole
// binary. At exit the
// scene's own camera is let go before the ticker's teardown counts what is
// left.
#pragma once

#include <cstdlib>

#include "scene.h"
#include "ticker.h"
#include "video.h"
#include "windowsystem.h"

namespace qub::bench
{

inline void ReleaseSceneCamera()
{
    if (g_scene)
        g_scene->ReleaseDefaultCamera();
    for (int i = 0; i < 3 && Ticker::EntityCount(); ++i)
        Ticker::RunGameTick();
}

// False when no window can be opened (no display).
inline bool OpenWindow()
{
    static int state = 0; // 0 not tried, 1 open, -1 failed
    if (state)
        return state > 0;
    state = -1;
    if (!WindowSystem::Open(ivec2(640, 480), true, false))
        return false;
    Video::Setup(WindowSystem::ViewportSize());
    atexit(ReleaseSceneCamera);
    state = 1;
    return true;
}

// Ends every entity the way the program does when it quits, then resets
// the ticker (which drops the draw hooks: the next benchmark that draws
// puts them back with Video::InstallDrawHooks).
inline void EndEntities()
{
    Ticker::Shutdown();
    for (int i = 0; i < 64 && Ticker::EntityCount(); ++i)
    {
        Ticker::RunGameTick();
        Ticker::RunDrawTick();
    }
    Ticker::ResetForTest();
}

} // namespace qub::bench

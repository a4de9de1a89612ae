// The window of the benchmarks that draw: one 640 x 480 SDL OpenGL window
// (double-buffered, 16-bit depth, as the program opens it) with
// Video::Setup run on it, opened once for the whole binary. At exit the
// scene's own camera is let go before the ticker's teardown counts what is
// left.
#pragma once

#include <SDL.h>
#include <cstdlib>

#include "video.h"
#include "scene.h"
#include "ticker.h"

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
    if (SDL_Init(SDL_INIT_VIDEO) < 0)
        return false;
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_Surface *video = SDL_SetVideoMode(640, 480, 0, SDL_OPENGL);
    if (!video)
        return false;
    Video::Setup(ivec2(video->w, video->h));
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

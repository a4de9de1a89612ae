// The window through SDL 1.2's API, which the desktop's SDL (Linux,
// Windows) and the browser's (Emscripten's) both have; how a frame is shown
// is each one's own (windowsystem_desktop.cpp, windowsystem_web.cpp).
#include "windowsystem.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <cstdio>
#include <thread>

#include "base/string.h"
#include "gpu/lazyframe.h"
#include "gpu/renderer.h"
#include "input/sdlinput.h"
#include "log.h"
#include "platform.h"

namespace qub
{

namespace
{

ivec2 g_viewport(0, 0);
ivec2 g_desktop(0, 0);
bool g_audio = false;

// Mesa's software rasteriser (llvmpipe) starts one thread per core and
// wakes every one for every frame; a 640 x 480 frame is 80 of its 64-pixel
// tiles and keeps no more than a few busy, and the rest only cost their
// wake-ups. Unless the user set LP_NUM_THREADS; other drivers do not read
// it.
constexpr unsigned kRasteriserThreads = 4;

void LimitSoftwareRasteriser()
{
    unsigned cores = std::thread::hardware_concurrency();
    if (cores <= kRasteriserThreads)
        return;
    char threads[16];
    snprintf(threads, sizeof(threads), "%u", kRasteriserThreads);
    Platform::SetEnvironmentDefault("LP_NUM_THREADS", threads);
}

// The drawing viewport's height, which turns SDL's downward y upwards;
// before the renderer exists, the window's, which it starts with.
int ViewportHeight()
{
    if (!g_renderer)
        return g_viewport.y;
    ibox2 v = g_renderer->GetViewport();
    return v.B.y - v.A.y;
}

} // namespace

bool WindowSystem::Open(ivec2 size, bool depthbuffer, bool audio)
{
    // Before the GL driver is loaded.
    LimitSoftwareRasteriser();
    g_audio = false;
    if (!audio)
    {
        if (SDL_Init(SDL_INIT_VIDEO) < 0)
        {
            Log::Error("cannot initialise SDL: %s\n", SDL_GetError());
            return false;
        }
    }
    else if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO) < 0)
    {
        // Tell which half failed: video alone decides whether we can go on.
        String both = SDL_GetError();
        if (SDL_Init(SDL_INIT_VIDEO) < 0)
        {
            Log::Error("cannot initialise SDL: %s\n", SDL_GetError());
            return false;
        }
        // Machines without a sound device still run the game, silently.
        Log::Warn("cannot initialise SDL audio, going on without sound: %s\n", both.C());
    }
    else
        g_audio = true;

    SDL_VideoInfo const *info = SDL_GetVideoInfo();
    g_desktop = ivec2(info ? info->current_w : 0, info ? info->current_h : 0);

    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depthbuffer ? 16 : 0);

    SDL_Surface *video = SDL_SetVideoMode(size.x, size.y, 0, SDL_OPENGL);
    if (!video)
    {
        Log::Error("cannot create rendering window: %s\n", SDL_GetError());
        SDL_Quit();
        return false;
    }
    g_viewport = ivec2(video->w, video->h);
    return true;
}

void WindowSystem::SetCaption(char const *title) { SDL_WM_SetCaption(title, nullptr); }

void WindowSystem::Close()
{
    SDL_Quit();
    g_audio = false;
}

ivec2 WindowSystem::ViewportSize() { return g_viewport; }

ivec2 WindowSystem::DesktopSize() { return g_desktop; }

char const *WindowSystem::DriverName()
{
    static char name[32];
    if (!SDL_VideoDriverName(name, (int)sizeof(name)))
        name[0] = '\0';
    return name;
}

void WindowSystem::OpenAudio()
{
    if (g_audio)
        Mix_OpenAudio(22050, AUDIO_S16LSB, 2, 1024);
}

void WindowSystem::StartEvents(ClaimedFn claimed)
{
    SdlInput::Hooks hooks;
    hooks.m_claimed = claimed;
    hooks.m_viewportheight = ViewportHeight;
    hooks.m_damaged = LazyFrame::Damage;
    new SdlInput(g_viewport.x, g_viewport.y, g_desktop.x, g_desktop.y, hooks);
}

void WindowSystem::PumpEvents() { SDL_PumpEvents(); }

bool WindowSystem::QuitRequested()
{
    SDL_PumpEvents();
    SDL_Event ev;
    return SDL_PeepEvents(&ev, 1, SDL_PEEKEVENT, SDL_QUITMASK) > 0;
}

void WindowSystem::RequestQuit()
{
    SDL_Event ev = {};
    ev.type = SDL_QUIT;
    SDL_PushEvent(&ev);
}

} // namespace qub

#include "sdlapp.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <cstdlib>

#include "base/string.h"
#include "displayguard.h"
#include "gpu/renderer.h"
#include "input/d3d9input.h"
#include "input/sdlinput.h"
#include "log.h"
#include "luahost.h"
#include "ticker.h"
#include "video.h"

namespace qub
{

namespace
{

// Asked by Lua's hook while the start-up script runs, before the main loop
// reads events: a close of the window, or SIGTERM / SIGINT (which SDL turns
// into the same event), stops a script that would not end. The event stays
// queued for the SDL backend, which then shuts the ticker down as usual.
bool QuitRequested()
{
    SDL_PumpEvents();
    SDL_Event ev;
    return SDL_PeepEvents(&ev, 1, SDL_PEEKEVENT, SDL_QUITMASK) > 0;
}

int ViewportHeight()
{
    ibox2 v = g_renderer->GetViewport();
    return v.B.y - v.A.y;
}

} // namespace

SdlApp::SdlApp(char const *title, ivec2 size, float fps, SceneMode mode)
{
    if (!DisplayGuard::Available())
        exit(1);

    bool audio = true;
    if (SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO) < 0)
    {
        // Tell which half failed: video alone decides whether we can go on.
        String both = SDL_GetError();
        if (SDL_Init(SDL_INIT_VIDEO) < 0)
        {
            Log::Error("cannot initialise SDL: %s\n", SDL_GetError());
            exit(1);
        }
        // Machines without a sound device still run the game, silently.
        Log::Warn("cannot initialise SDL audio, going on without sound: %s\n", both.C());
        audio = false;
    }

    SDL_VideoInfo const *info = SDL_GetVideoInfo();
    ivec2 desktop(info ? info->current_w : 0, info ? info->current_h : 0);

    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, mode == SceneMode::Flat ? 0 : 16);

    SDL_Surface *video = SDL_SetVideoMode(size.x, size.y, 0, SDL_OPENGL);
    if (!video)
    {
        Log::Error("cannot create rendering window: %s\n", SDL_GetError());
        SDL_Quit();
        exit(1);
    }

    DisplayGuard::Install();
    SDL_WM_SetCaption(title, nullptr);
    LuaHost::SetInterruptCheck(QuitRequested);

    Ticker::Setup(fps);
    Video::Setup(ivec2(video->w, video->h), mode);

    if (audio)
        Mix_OpenAudio(22050, AUDIO_S16LSB, 2, 1024);

    // The pad backend first: the SDL backend skips the joysticks it serves.
    new D3d9Input();
    SdlInput::Hooks hooks;
    hooks.m_claimed = D3d9Input::ServesJoystick;
    hooks.m_viewportheight = ViewportHeight;
    new SdlInput(video->w, video->h, desktop.x, desktop.y, hooks);
}

SdlApp::~SdlApp()
{
    LuaHost::SetInterruptCheck(nullptr);
    SDL_Quit();
}

} // namespace qub

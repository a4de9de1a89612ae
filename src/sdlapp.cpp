#include "sdlapp.h"

#include <atomic>
#include <cstdlib>

#include "displayguard.h"
#include "image/image.h"
#include "input/d3d9input.h"
#include "luahost.h"
#include "ticker.h"
#include "video.h"
#include "windowsystem.h"

namespace qub
{

namespace
{

// A quit seen by the main thread while it waits for a game tick that runs
// long, for the decode in that tick to read.
std::atomic<bool> g_quitseen{false};

void LookForQuit()
{
    if (WindowSystem::QuitRequested())
        g_quitseen = true;
}

// Asked by a decode under way (a large picture): on the main thread (at
// start-up) it reads the window's events itself; on the game thread it
// asks the main thread, which waits for the tick, to read them.
bool DecodeInterrupted()
{
    if (!Ticker::IsGameThread())
        return WindowSystem::QuitRequested();
    Ticker::TickRunsLong();
    return g_quitseen;
}

} // namespace

SdlApp::SdlApp(char const *title, ivec2 size, float fps, SceneMode mode)
{
    if (!DisplayGuard::Available())
        exit(1);
    if (!WindowSystem::Open(size, mode != SceneMode::Flat, true))
        exit(1);

    DisplayGuard::Install();
    WindowSystem::SetCaption(title);
    // Asked by Lua's hook while the start-up script runs, before the main
    // loop reads events: a close of the window, or SIGTERM / SIGINT (which
    // SDL turns into the same request), stops a script that would not end.
    // The request stays for the input backend, which then shuts the ticker
    // down as usual.
    LuaHost::SetInterruptCheck(WindowSystem::QuitRequested);
    Ticker::SetStallHook(LookForQuit);
    SetDecodeInterruptCheck(DecodeInterrupted);

    Ticker::Setup(fps);
    Video::Setup(WindowSystem::ViewportSize(), mode);

    WindowSystem::OpenAudio();

    // The pad backend first: the SDL backend skips the joysticks it serves.
    new D3d9Input();
    WindowSystem::StartEvents(D3d9Input::ServesJoystick);
}

SdlApp::~SdlApp()
{
    LuaHost::SetInterruptCheck(nullptr);
    SetDecodeInterruptCheck(nullptr);
    Ticker::SetStallHook(nullptr);
    WindowSystem::Close();
}

} // namespace qub

#include "sdlapp.h"

#include <cstdlib>

#include "displayguard.h"
#include "input/d3d9input.h"
#include "luahost.h"
#include "ticker.h"
#include "video.h"
#include "windowsystem.h"

namespace qub
{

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
    WindowSystem::Close();
}

} // namespace qub

// The application shell kept on main's stack for the whole run. Main
// thread only.
#pragma once

#include "math/vector.h"
#include "scene.h"

namespace qub
{

class SdlApp;

class Application
{
public:
    // Opens the window and starts the ticker, then runs "lua/init.lua".
    // The scene's mode decides whether the window has a depth buffer.
    Application(char const *title, ivec2 size, float fps, SceneMode mode = SceneMode::Depth);
    ~Application();

    Application(Application const &) = delete;
    Application &operator=(Application const &) = delete;

private:
    SdlApp *m_app;
};

} // namespace qub

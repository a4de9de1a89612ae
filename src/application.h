// The application shell kept on main's stack for the whole run. Main
// thread only.
#pragma once

#include "math/vector.h"

namespace qub
{

class SdlApp;

class Application
{
public:
    // Opens the window and starts the ticker, then runs "lua/init.lua".
    Application(char const *title, ivec2 size, float fps);
    ~Application();

    Application(Application const &) = delete;
    Application &operator=(Application const &) = delete;

private:
    SdlApp *m_app;
};

} // namespace qub

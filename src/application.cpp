/*
 * Wraps a heap-allocated SdlApp that it owns, and runs the start-up script once that exists.
 */
#include "application.h"

#include "luahost.h"
#include "sdlapp.h"

namespace qub
{

Application::Application(char const *title, ivec2 size, float fps, SceneMode mode)
  : m_app(new SdlApp(title, size, fps, mode))
{
    ExecLua("lua/init.lua");
}

Application::~Application() { delete m_app; }

} // namespace qub

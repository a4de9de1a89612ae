#include "application.h"

#include "sdlapp.h"

namespace qub
{

Application::Application(char const *title, ivec2 size, float fps)
  : m_app(new SdlApp(title, size, fps))
{
}

Application::~Application() { delete m_app; }

} // namespace qub

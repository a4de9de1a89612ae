// The desktop's SDL 1.2 (Linux, Windows): a frame is shown by swapping the
// window's buffers. The rest is windowsystem_sdl.cpp's.
#include "windowsystem.h"

#include <SDL.h>

namespace qub
{

void WindowSystem::Present() { SDL_GL_SwapBuffers(); }

} // namespace qub

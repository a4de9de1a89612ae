// The browser's SDL (Emscripten's): the browser shows the canvas by itself
// when the frame callback returns (mainloop_web.cpp), so showing a frame
// takes nothing here. The rest is windowsystem_sdl.cpp's.
#include "windowsystem.h"

namespace qub
{

void WindowSystem::Present() {}

} // namespace qub

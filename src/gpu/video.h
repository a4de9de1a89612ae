// Video set-up, once, on the main thread right after the GL context exists:
// creates the Renderer and installs what the ticker's draw pass does around
// the draw groups.
#pragma once

#include "math/vector.h"

namespace qub
{

class Video
{
public:
    // size: the window surface's width and height in pixels.
    static void Setup(ivec2 size);
    // What the ticker's draw pass does before and after the draw groups.
    // Setup installs it; tests whose ticker reset dropped it put it back.
    static void InstallDrawHooks();
};

} // namespace qub

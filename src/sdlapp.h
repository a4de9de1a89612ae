// The application shell: the window with its GL context and the audio
// device (windowsystem.h), the ticker's threads, the renderer and the scene
// (Video::Setup) and the input backends, in the order of start-up. It
// calls no SDL itself: the name is the shell's, whichever window system is
// behind windowsystem.h. Main thread only.
#pragma once

#include "math/vector.h"
#include "scene.h"

namespace qub
{

class SdlApp
{
public:
    // Logs an Error line and exits with status 1 when SDL or the window
    // cannot be set up.
    // The window gets a 16-bit depth buffer for the depth scene, none for
    // the flat one.
    SdlApp(char const *title, ivec2 size, float fps, SceneMode mode = SceneMode::Depth);
    virtual ~SdlApp();

    SdlApp(SdlApp const &) = delete;
    SdlApp &operator=(SdlApp const &) = delete;
};

} // namespace qub

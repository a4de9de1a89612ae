// SDL's window with its GL context, the audio device, the ticker's threads,
// the renderer and the scene (Video::Setup) and the input backends. Main
// thread only.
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

// Video set-up, once, on the main thread right after the GL context exists:
// creates the Renderer and the Scene and installs what the ticker's draw
// pass does around the draw groups.
//
// Part of the application shell, above both the GPU layer and the scene:
// the draw pass ties the two together, so neither has to know the other.
#pragma once

#include "math/vector.h"
#include "scene.h"

namespace qub
{

class Video
{
public:
    // size: the window surface's width and height in pixels. The flat
    // scene wants a window without a depth buffer.
    static void Setup(ivec2 size, SceneMode mode = SceneMode::Depth);
    // What the ticker's draw pass does before and after the draw groups,
    // and the scene's release of its own camera when quitting begins.
    // Setup installs them; tests whose ticker reset dropped them put them
    // back.
    static void InstallDrawHooks();

    // The hooks themselves, for tests that wrap them. Before draw group 5:
    // pending GPU releases, the scene's reset, the clear.
    static void BeginDraw();
    // After each draw group: the scene renders what the group queued.
    static void DrawGroupDone(int group);
};

} // namespace qub

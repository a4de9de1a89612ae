#include "video.h"

#include "gpu/gl.h"
#include "gpu/glfeatures.h"
#include "gpu/gpurelease.h"
#include "gpu/lazyframe.h"
#include "gpu/renderer.h"
#include "scene.h"
#include "ticker.h"

namespace qub
{

namespace
{

void ReleaseSceneCamera()
{
    if (g_scene)
        g_scene->ReleaseDefaultCamera();
}

void PlayClear(void *, int flags) { QUB_GL(Clear, (GLbitfield)flags); }

} // namespace

void Video::BeginDraw()
{
    // A new record of the frame's GL figures (gpu/gl.h).
    Gl::NewFrame();
    LazyFrame::Begin();
    // What the game thread let go of since the last frame.
    GpuRelease::Flush();
    if (g_scene)
        g_scene->Reset();
    bool flat = g_scene && g_scene->GetMode() == SceneMode::Flat;
    int flags = flat ? GL_COLOR_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;
    // The clear sends its flags and the cached clear values.
    vec4 color = g_renderer ? g_renderer->GetClearColor() : vec4(0, 0, 0, 0);
    float depth = g_renderer ? g_renderer->GetClearDepth() : 0.0f;
    LazyFrame::Bytes const key[] = {{&flags, (int)sizeof flags}, {&color, (int)sizeof color}, {&depth, (int)sizeof depth}};
    LazyFrame::Offer(key, 3, PlayClear, nullptr, flags);
}

void Video::DrawGroupDone(int)
{
    if (g_scene)
        g_scene->Render();
}

void Video::Setup(ivec2 size, SceneMode mode)
{
    // The program calls this once. A test that opens a second window gets a
    // new context, whose state the old cache does not describe.
    delete g_renderer;
    g_renderer = new Renderer(size);
    delete g_scene;
    g_scene = new Scene(size.x, size.y, mode);
    LazyFrame::Reset();

    // Nothing to test against without a depth buffer: off for good, so
    // the scene's batches need not turn it off and on again.
    if (mode == SceneMode::Flat)
        g_renderer->SetDepthFunc(DepthFunc::Disabled);

    // Outside the cache; both agree with its defaults.
    QUB_GL(Enable, GL_CULL_FACE);
    if (Gl::GetFeatures().m_polygonmode)
        QUB_GL(PolygonMode, GL_FRONT_AND_BACK, GL_FILL);

    InstallDrawHooks();
}

void Video::InstallDrawHooks()
{
    Ticker::SetDrawHooks(BeginDraw, DrawGroupDone);
    Ticker::SetShutdownHook(ReleaseSceneCamera);
}

} // namespace qub

#include "glcontext.h"

#ifndef _WIN32
#include <dlfcn.h>
#include <link.h>
#endif
#include <cstdlib>
#include <cstring>
#include <string>

#include "gpu/gl.h"
#include "gpu/renderer.h"
#include "platform.h"
#include "scene.h"
#include "ticker.h"
#include "tickerdrain.h"
#include "video.h"
#include "windowsystem.h"

namespace qub::test
{

namespace
{

bool g_open = false;
bool g_failed = false;

// LeakSanitizer names the module of every frame at exit, but Mesa unloads
// its driver (and LLVM with it) before that, and frames of unloaded modules
// match no suppression. Every library loaded once the context exists stays
// loaded for good.
// Windows has no LeakSanitizer: nothing to keep there.
#ifndef _WIN32
int KeepLoaded(dl_phdr_info *info, size_t, void *)
{
    if (info->dlpi_name && info->dlpi_name[0])
        dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}
#endif

} // namespace

bool GlContext::Open()
{
    if (g_open || g_failed)
        return g_open;
    g_failed = true;

    // Mesa's on-disk shader cache skips compiling a text it has seen in an
    // earlier run, and the info log (warnings included) is then empty: tests
    // would depend on what ran before them.
    Platform::SetEnvironmentDefault("MESA_SHADER_CACHE_DISABLE", "true");

    // The window's own Error line says why it failed.
    if (!WindowSystem::Open(Size(), true, false))
        return false;
    KeepLibrariesLoaded();
    Video::Setup(WindowSystem::ViewportSize());
    atexit(WindowSystem::Close);
    atexit(ReleaseSceneCamera);

    g_failed = false;
    g_open = true;
    return true;
}

void GlContext::ResetState()
{
    // The scene's own camera is the one entity a test may leave behind.
    ReleaseSceneCamera();
    Ticker::ResetForTest();
    Video::InstallDrawHooks();
    *g_renderer = Renderer(Size());
    delete g_scene;
    g_scene = new Scene(kWidth, kHeight);
    glUseProgram(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    GLint attribs = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attribs);
    for (GLint i = 0; i < attribs; ++i)
        glDisableVertexAttribArray((GLuint)i);
    Gl::ResetCounts();
}

void GlContext::KeepLibrariesLoaded()
{
#ifndef _WIN32
    dl_iterate_phdr(KeepLoaded, nullptr);
#endif
}

char const *GlContext::DriverName()
{
    static std::string name;
    if (name.empty())
    {
        char const *renderer = (char const *)glGetString(GL_RENDERER);
        name = renderer ? renderer : "unknown";
        name = name.substr(0, name.find(' '));
    }
    return name.c_str();
}

} // namespace qub::test

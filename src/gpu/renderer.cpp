/*
 * Sets the GL state the engine draws with and keeps a copy of each value to skip redundant calls.
 * Each setter returns early when the value is already in force; otherwise it notes a state change,
 * makes the GL calls its value needs and stores the value. The copies are right only as long as
 * these states are changed through the setters. The constructor initialises GL and pushes the
 * defaults through those same setters, and RenderContext puts saved states back when it is
 * destroyed.
 */
#include "gpu/renderer.h"

#include <cstdlib>

#include "base/assert.h"
#include "gpu/gl.h"
#include "gpu/glfeatures.h"
#include "log.h"
#include "ticker.h"

namespace qub
{

Renderer *g_renderer = nullptr;

namespace
{

// Indexed by the AlphaFunc / DepthFunc code; 0 has no comparison.
GLenum const kCompare[] = {
    0, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS,
};

// Indexed by the BlendFunc code; 0 means blending off.
GLenum const kBlend[] = {
    0,
    GL_ZERO,
    GL_ONE,
    GL_SRC_COLOR,
    GL_ONE_MINUS_SRC_COLOR,
    GL_DST_COLOR,
    GL_ONE_MINUS_DST_COLOR,
    GL_SRC_ALPHA,
    GL_ONE_MINUS_SRC_ALPHA,
    GL_DST_ALPHA,
    GL_ONE_MINUS_DST_ALPHA,
    GL_CONSTANT_COLOR,
    GL_ONE_MINUS_CONSTANT_COLOR,
    GL_CONSTANT_ALPHA,
    GL_ONE_MINUS_CONSTANT_ALPHA,
};

// Indexed by the PolygonMode code.
GLenum const kPolygonModes[] = {GL_FILL, GL_LINE, GL_POINT};

// The codes that have an entry in kCompare, such as 4 for GL_LEQUAL. Code 0 is excluded because
// its entry is only a placeholder.
bool IsComparison(int32_t code) { return code >= 1 && code <= 8; }

void Switch(GLenum capability, bool on)
{
    if (on)
        QUB_GL(Enable, capability);
    else
        QUB_GL(Disable, capability);
}

// Code 0 and codes outside the table give the fallback, so the table is not read out of range.
GLenum BlendFactor(BlendFunc f, GLenum fallback)
{
    int32_t code = (int32_t)f;
    return code >= 1 && code <= 14 ? kBlend[code] : fallback;
}

} // namespace

Renderer::Renderer(ivec2 size)
{
    QUB_ASSERT(!Ticker::IsGameThread());

    GLenum err = Gl::Init(); // glewInit, unless GL is the recorder
    // Nothing below can run without the entry points, so a failure ends the program here.
    if (err != GLEW_OK)
    {
        Log::Error("cannot initialise GLEW: %s\n", (char const *)glewGetErrorString(err));
        exit(1);
    }

    // Each cached value starts different from its default, so every default
    // reaches GL whatever state the driver started in.
    m_viewport = ibox2(0, 0, 0, 0);
    SetViewport(ibox2(ivec2(0, 0), size));

    m_clear_color = vec4(-1.0f);
    SetClearColor(vec4(0.1f, 0.2f, 0.3f, 1.0f));

    m_clear_depth = -1.0f;
    SetClearDepth(1.0f);

    m_alpha_func = AlphaFunc::Never;
    m_alpha_value = -1.0f;
    SetAlphaFunc(AlphaFunc::Disabled, 0.0f);

    m_blend_src = BlendFunc::Disabled;
    m_blend_dst = BlendFunc::Disabled;
    SetBlendFunc(BlendFunc::SrcAlpha, BlendFunc::OneMinusSrcAlpha);

    m_depth_func = DepthFunc::Disabled;
    SetDepthFunc(DepthFunc::LessOrEqual);

    m_depth_mask = 0;
    SetDepthMask(true);

    m_cull_mode = CullMode::None;
    SetCullMode(CullMode::Clockwise);

    m_polygon_mode = PolygonMode::Point;
    SetPolygonMode(PolygonMode::Fill);

    // The hint has no setter and no cached copy; it is sent once.
    if (Gl::GetFeatures().m_hints)
        QUB_GL(Hint, GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
}

void Renderer::SetViewport(ibox2 v)
{
    if (v.A == m_viewport.A && v.B == m_viewport.B)
        return;
    Gl::NoteStateChange();
    // The box holds two corners while GL wants a corner and a size: (10, 20) to (110, 70) is sent
    // as 10, 20, 100, 50.
    QUB_GL(Viewport, v.A.x, v.A.y, v.B.x - v.A.x, v.B.y - v.A.y);
    m_viewport = v;
}

namespace
{
// A box with its corners swapped counts as empty too, so a negative width or height does not reach
// glScissor.
bool Empty(ibox2 b) { return b.B.x <= b.A.x || b.B.y <= b.A.y; }
} // namespace

void Renderer::SetScissor(ibox2 s)
{
    // An empty box means no scissoring. Two empty boxes are the same state whatever their corners,
    // hence the separate test before the corners are compared.
    bool off = Empty(s), was_off = Empty(m_scissor);
    if (off && was_off)
        return;
    if (!off && s.A == m_scissor.A && s.B == m_scissor.B)
        return;
    Gl::NoteStateChange();
    if (off)
        QUB_GL(Disable, GL_SCISSOR_TEST);
    else
    {
        // Moving the box while the test is on needs only the new rectangle.
        if (was_off)
            QUB_GL(Enable, GL_SCISSOR_TEST);
        QUB_GL(Scissor, s.A.x, s.A.y, s.B.x - s.A.x, s.B.y - s.A.y);
    }
    // Every empty box is stored as the default one, so the cache has a single value for off.
    m_scissor = off ? ibox2() : s;
}

void Renderer::SetClearColor(vec4 c)
{
    // NaN never compares equal, so such a colour is sent every time.
    if (c == m_clear_color)
        return;
    Gl::NoteStateChange();
    QUB_GL(ClearColor, c.x, c.y, c.z, c.w);
    m_clear_color = c;
}

void Renderer::SetClearDepth(float d)
{
    if (d == m_clear_depth)
        return;
    Gl::NoteStateChange();
    QUB_GL(ClearDepth, d);
    m_clear_depth = d;
}

void Renderer::SetAlphaFunc(AlphaFunc f, float v)
{
    // The reference value is compared even while the test is off, so a new value alone counts as a
    // state change.
    if (f == m_alpha_func && v == m_alpha_value)
        return;
    Gl::NoteStateChange();
    // Without the fixed-function test the shaders discard instead; the
    // state is still kept, for them and for RenderContext.
    int32_t code = (int32_t)f;
    if (Gl::GetFeatures().m_alphatest)
    {
        // Code 0 has no comparison to send; the Switch below then turns the test off.
        if (IsComparison(code))
            QUB_GL(AlphaFunc, kCompare[code], v);
        Switch(GL_ALPHA_TEST, code != 0);
    }
    m_alpha_func = f;
    m_alpha_value = v;
}

void Renderer::SetBlendFunc(BlendFunc s, BlendFunc d)
{
    if (s == m_blend_src && d == m_blend_dst)
        return;
    Gl::NoteStateChange();
    // The source factor alone decides whether blending is on. With SrcAlpha as source and Disabled
    // as destination, GL gets GL_SRC_ALPHA and GL_ZERO.
    bool on = s != BlendFunc::Disabled;
    Switch(GL_BLEND, on);
    // When blending goes off, GL keeps its old factors. They can't be reused by mistake, because
    // turning it on again changes the source and sends both.
    if (on)
        QUB_GL(BlendFunc, BlendFactor(s, GL_ONE), BlendFactor(d, GL_ZERO));
    m_blend_src = s;
    m_blend_dst = d;
}

void Renderer::SetDepthFunc(DepthFunc f)
{
    if (f == m_depth_func)
        return;
    Gl::NoteStateChange();
    int32_t code = (int32_t)f;
    if (IsComparison(code))
        QUB_GL(DepthFunc, kCompare[code]);
    // In GL, turning the depth test off also stops depth writes, whatever the depth mask says.
    Switch(GL_DEPTH_TEST, code != 0);
    m_depth_func = f;
}

void Renderer::SetDepthMask(bool m)
{
    // The cached mask is an integer, so the flag is converted to 0 or 1 for the comparison.
    if ((int32_t)m == m_depth_mask)
        return;
    Gl::NoteStateChange();
    QUB_GL(DepthMask, m ? GL_TRUE : GL_FALSE);
    m_depth_mask = m;
}

void Renderer::SetCullMode(CullMode c)
{
    if (c == m_cull_mode)
        return;
    Gl::NoteStateChange();
    switch (c)
    {
    case CullMode::None:
        QUB_GL(Disable, GL_CULL_FACE);
        break;
    case CullMode::Clockwise:
    case CullMode::CounterClockwise:
        QUB_GL(Enable, GL_CULL_FACE);
        // Front faces are culled in both modes, and the mode chooses which winding counts as
        // front. Clockwise sets GL_CW, so triangles wound clockwise on screen disappear.
        QUB_GL(CullFace, GL_FRONT);
        QUB_GL(FrontFace, c == CullMode::Clockwise ? GL_CW : GL_CCW);
        break;
    default:
        break;
    }
    m_cull_mode = c;
}

void Renderer::SetPolygonMode(PolygonMode p)
{
    if (p == m_polygon_mode)
        return;
    Gl::NoteStateChange();
    int32_t code = (int32_t)p;
    // The range check guards the table lookup. Where the platform has no polygon mode, the value
    // is still cached, so setting it again returns early.
    if (code >= 0 && code <= 2 && Gl::GetFeatures().m_polygonmode)
        QUB_GL(PolygonMode, GL_FRONT_AND_BACK, kPolygonModes[code]);
    m_polygon_mode = p;
}

// Each saved state needs its own line here. If a state is added to the context without one,
// changes made to it inside the scope are not undone by this destructor.
RenderContext::~RenderContext()
{
    m_viewport.Restore();
    m_clear_color.Restore();
    m_clear_depth.Restore();
    m_alpha.Restore();
    m_blend.Restore();
    m_depth_func.Restore();
    m_depth_mask.Restore();
    m_cull_mode.Restore();
    m_polygon_mode.Restore();
    m_scissor.Restore();
}

} // namespace qub

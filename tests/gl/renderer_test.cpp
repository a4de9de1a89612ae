// The render state cache against real GL: the defaults reach the driver,
// and a setter called with the value in force issues no GL call at all.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "glcontext.h"
#include "gpu/gl.h"
#include "gpu/renderer.h"

using namespace qub;
using qub::test::GlContext;

namespace
{

GLint GetInt(GLenum what)
{
    GLint v[4] = {};
    glGetIntegerv(what, v);
    return v[0];
}

float GetFloat(GLenum what)
{
    GLfloat v[4] = {};
    glGetFloatv(what, v);
    return v[0];
}

class RendererTest : public test::GlTest
{
};

TEST_F(RendererTest, DefaultsReachGlWhateverStateItStartedIn)
{
    // Every state away from its default first.
    glViewport(1, 2, 3, 4);
    glClearColor(1, 1, 1, 1);
    glClearDepth(0.5);
    glEnable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_ALWAYS);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);

    Gl::ResetCounts();
    Renderer r(GlContext::Size());

    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[0], 0);
    EXPECT_EQ(vp[1], 0);
    EXPECT_EQ(vp[2], 640);
    EXPECT_EQ(vp[3], 480);
    GLfloat cc[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, cc);
    EXPECT_FLOAT_EQ(cc[0], 0.1f);
    EXPECT_FLOAT_EQ(cc[1], 0.2f);
    EXPECT_FLOAT_EQ(cc[2], 0.3f);
    EXPECT_FLOAT_EQ(cc[3], 1.0f);
    EXPECT_FLOAT_EQ(GetFloat(GL_DEPTH_CLEAR_VALUE), 1.0f);
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(GetInt(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(GetInt(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(GetInt(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_EQ(GetInt(GL_DEPTH_WRITEMASK), GL_TRUE);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(GetInt(GL_CULL_FACE_MODE), GL_FRONT);
    EXPECT_EQ(GetInt(GL_FRONT_FACE), GL_CW);
    GLint pm[2];
    glGetIntegerv(GL_POLYGON_MODE, pm);
    EXPECT_EQ(pm[0], GL_FILL);
    EXPECT_EQ(pm[1], GL_FILL);
    EXPECT_EQ(GetInt(GL_PERSPECTIVE_CORRECTION_HINT), GL_NICEST);

    // The calls, each once.
    struct
    {
        Gl::Function f;
        int n;
    } const calls[] = {
        {Gl::Viewport, 1}, {Gl::ClearColor, 1}, {Gl::ClearDepth, 1}, {Gl::AlphaFunc, 0},
        {Gl::Disable, 1},  {Gl::Enable, 3},     {Gl::BlendFunc, 1},  {Gl::DepthFunc, 1},
        {Gl::DepthMask, 1}, {Gl::CullFace, 1},  {Gl::FrontFace, 1},  {Gl::PolygonMode, 1},
        {Gl::Hint, 1},
    };
    int total = 0;
    for (auto const &c : calls)
    {
        EXPECT_EQ(Gl::Count(c.f), c.n) << Gl::Name(c.f);
        total += c.n;
    }
    EXPECT_EQ(Gl::TotalCount(), total);

    EXPECT_EQ(r.GetViewport().B, ivec2(640, 480));
    EXPECT_EQ(r.GetClearColor(), vec4(0.1f, 0.2f, 0.3f, 1.0f));
    EXPECT_EQ(r.GetAlphaFunc(), AlphaFunc::Disabled);
    EXPECT_EQ(r.GetBlendFuncSrc(), BlendFunc::SrcAlpha);
    EXPECT_EQ(r.GetBlendFuncDst(), BlendFunc::OneMinusSrcAlpha);
    EXPECT_EQ(r.GetDepthFunc(), DepthFunc::LessOrEqual);
    EXPECT_TRUE(r.GetDepthMask());
    EXPECT_EQ(r.GetCullMode(), CullMode::Clockwise);
    EXPECT_EQ(r.GetPolygonMode(), PolygonMode::Fill);
}

TEST_F(RendererTest, ZeroSizedViewportIsTheOneDefaultNotSent)
{
    Gl::ResetCounts();
    Renderer r(ivec2(0, 0));
    EXPECT_EQ(Gl::Count(Gl::Viewport), 0);
    Renderer again(GlContext::Size());
}

TEST_F(RendererTest, UnchangedValuesIssueNothing)
{
    Renderer &r = *g_renderer;
    struct Case
    {
        char const *what;
        std::function<void()> set;
    } const cases[] = {
        {"viewport", [&] { r.SetViewport(ibox2(10, 20, 110, 220)); }},
        {"clear colour", [&] { r.SetClearColor(vec4(0, 0, 0, 1)); }},
        {"clear depth", [&] { r.SetClearDepth(0.25f); }},
        {"alpha func", [&] { r.SetAlphaFunc(AlphaFunc::Greater, 0.5f); }},
        {"blend func", [&] { r.SetBlendFunc(BlendFunc::One, BlendFunc::One); }},
        {"blend off", [&] { r.SetBlendFunc(BlendFunc::Disabled, BlendFunc::One); }},
        {"depth func", [&] { r.SetDepthFunc(DepthFunc::Always); }},
        {"depth off", [&] { r.SetDepthFunc(DepthFunc::Disabled); }},
        {"depth mask", [&] { r.SetDepthMask(false); }},
        {"cull mode", [&] { r.SetCullMode(CullMode::CounterClockwise); }},
        {"cull off", [&] { r.SetCullMode(CullMode::None); }},
        {"polygon mode", [&] { r.SetPolygonMode(PolygonMode::Line); }},
        {"polygon point", [&] { r.SetPolygonMode(PolygonMode::Point); }},
    };
    for (Case const &c : cases)
    {
        Gl::ResetCounts();
        c.set();
        EXPECT_GT(Gl::TotalCount(), 0) << c.what;
        Gl::ResetCounts();
        c.set();
        EXPECT_EQ(Gl::TotalCount(), 0) << c.what;
    }

    // What the cache holds is what GL holds.
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[0], 10);
    EXPECT_EQ(vp[1], 20);
    EXPECT_EQ(vp[2], 100);
    EXPECT_EQ(vp[3], 200);
    EXPECT_FLOAT_EQ(GetFloat(GL_DEPTH_CLEAR_VALUE), 0.25f);
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_EQ(GetInt(GL_ALPHA_TEST_FUNC), GL_GREATER);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(GetInt(GL_BLEND_SRC_RGB), GL_ONE);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(GetInt(GL_DEPTH_FUNC), GL_ALWAYS);
    EXPECT_EQ(GetInt(GL_DEPTH_WRITEMASK), GL_FALSE);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(GetInt(GL_FRONT_FACE), GL_CCW);
    GLint pm[2];
    glGetIntegerv(GL_POLYGON_MODE, pm);
    EXPECT_EQ(pm[0], GL_POINT);
}

TEST_F(RendererTest, BlendingOffKeepsBothCodes)
{
    Renderer &r = *g_renderer;
    Gl::ResetCounts();
    r.SetBlendFunc(BlendFunc::Disabled, BlendFunc::One);
    EXPECT_EQ(Gl::Count(Gl::Disable), 1);
    EXPECT_EQ(Gl::TotalCount(), 1);
    EXPECT_EQ(r.GetBlendFuncSrc(), BlendFunc::Disabled);
    EXPECT_EQ(r.GetBlendFuncDst(), BlendFunc::One);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    Gl::ResetCounts();
    r.SetBlendFunc(BlendFunc::Disabled, BlendFunc::One);
    EXPECT_EQ(Gl::TotalCount(), 0);
    r.SetBlendFunc(BlendFunc::Disabled, BlendFunc::Zero);
    EXPECT_EQ(Gl::Count(Gl::Disable), 1);
    EXPECT_EQ(Gl::TotalCount(), 1);
}

TEST_F(RendererTest, OutOfRangeBlendCodesFallBackToOneZero)
{
    g_renderer->SetBlendFunc((BlendFunc)20, (BlendFunc)-3);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(GetInt(GL_BLEND_SRC_RGB), GL_ONE);
    EXPECT_EQ(GetInt(GL_BLEND_DST_RGB), GL_ZERO);
    g_renderer->SetBlendFunc(BlendFunc::DstColor, BlendFunc::OneMinusConstantAlpha);
    EXPECT_EQ(GetInt(GL_BLEND_SRC_RGB), GL_DST_COLOR);
    EXPECT_EQ(GetInt(GL_BLEND_DST_RGB), GL_ONE_MINUS_CONSTANT_ALPHA);
}

TEST_F(RendererTest, AlphaValueChangeAndUnknownCodes)
{
    Renderer &r = *g_renderer;
    r.SetAlphaFunc(AlphaFunc::Greater, 0.25f);
    Gl::ResetCounts();
    r.SetAlphaFunc(AlphaFunc::Greater, 0.5f);
    EXPECT_EQ(Gl::Count(Gl::AlphaFunc), 1);
    EXPECT_FLOAT_EQ(GetFloat(GL_ALPHA_TEST_REF), 0.5f);

    // A code past the table switches the test on without a comparison.
    r.SetAlphaFunc(AlphaFunc::Disabled, 0.0f);
    Gl::ResetCounts();
    r.SetAlphaFunc((AlphaFunc)9, 0.75f);
    EXPECT_EQ(Gl::Count(Gl::AlphaFunc), 0);
    EXPECT_EQ(Gl::Count(Gl::Enable), 1);
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_FLOAT_EQ(GetFloat(GL_ALPHA_TEST_REF), 0.5f);

    // Likewise for the depth test.
    Gl::ResetCounts();
    r.SetDepthFunc((DepthFunc)12);
    EXPECT_EQ(Gl::Count(Gl::DepthFunc), 0);
    EXPECT_EQ(Gl::Count(Gl::Enable), 1);

    // Unknown cull and polygon modes are stored, not sent.
    Gl::ResetCounts();
    r.SetCullMode((CullMode)3);
    r.SetPolygonMode((PolygonMode)5);
    EXPECT_EQ(Gl::TotalCount(), 0);
    EXPECT_EQ((int)r.GetCullMode(), 3);
    EXPECT_EQ((int)r.GetPolygonMode(), 5);
    r.SetCullMode(CullMode::Clockwise);
    EXPECT_EQ(Gl::Count(Gl::FrontFace), 1);
}

TEST_F(RendererTest, NanClearColourIsSentEveryTime)
{
    vec4 nan(NAN, 0, 0, 1);
    Gl::ResetCounts();
    g_renderer->SetClearColor(nan);
    g_renderer->SetClearColor(nan);
    EXPECT_EQ(Gl::Count(Gl::ClearColor), 2);
}

TEST_F(RendererTest, ContextRestoresWhatItChanged)
{
    Renderer &r = *g_renderer;
    {
        Gl::ResetCounts();
        RenderContext nothing;
    }
    EXPECT_EQ(Gl::TotalCount(), 0);

    {
        RenderContext rc;
        rc.SetDepthFunc(DepthFunc::Always);
        rc.SetDepthFunc(DepthFunc::Greater);
        rc.SetBlendFunc(BlendFunc::One, BlendFunc::Zero);
        rc.SetAlphaFunc(AlphaFunc::Greater, 0.5f);
        rc.SetViewport(ibox2(0, 0, 320, 240));
        EXPECT_EQ(GetInt(GL_DEPTH_FUNC), GL_GREATER);
        EXPECT_EQ(r.GetViewport().B, ivec2(320, 240));
    }
    EXPECT_EQ(r.GetDepthFunc(), DepthFunc::LessOrEqual);
    EXPECT_EQ(GetInt(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_EQ(r.GetBlendFuncSrc(), BlendFunc::SrcAlpha);
    EXPECT_EQ(r.GetBlendFuncDst(), BlendFunc::OneMinusSrcAlpha);
    EXPECT_EQ(GetInt(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(r.GetAlphaFunc(), AlphaFunc::Disabled);
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    EXPECT_EQ(r.GetViewport().B, ivec2(640, 480));

    // A context whose change was undone by hand restores through the cache:
    // nothing left to send.
    {
        RenderContext rc;
        rc.SetCullMode(CullMode::None);
        r.SetCullMode(CullMode::Clockwise);
        Gl::ResetCounts();
    }
    EXPECT_EQ(Gl::TotalCount(), 0);
}

TEST_F(RendererTest, ScissorStartsOffAndIsRestored)
{
    Renderer &r = *g_renderer;
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    Gl::ResetCounts();
    r.SetScissor(ibox2(5, 5, 5, 9)); // empty: off, as it is
    EXPECT_EQ(Gl::TotalCount(), 0);
    {
        RenderContext rc;
        rc.SetScissor(ibox2(10, 20, 110, 70));
        rc.SetScissor(ibox2(10, 20, 110, 70));
        EXPECT_EQ(Gl::Count(Gl::Enable), 1);
        EXPECT_EQ(Gl::Count(Gl::Scissor), 1);
        EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
        GLint box[4] = {};
        glGetIntegerv(GL_SCISSOR_BOX, box);
        EXPECT_EQ(box[0], 10);
        EXPECT_EQ(box[1], 20);
        EXPECT_EQ(box[2], 100);
        EXPECT_EQ(box[3], 50);
        rc.SetScissor(ibox2(0, 0, 640, 480));
        EXPECT_EQ(Gl::Count(Gl::Enable), 1) << "already on";
    }
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_EQ(Gl::Count(Gl::Disable), 1);
}

TEST_F(RendererTest, NestedContextsUnwindInReverseOrder)
{
    Renderer &r = *g_renderer;
    {
        RenderContext outer;
        outer.SetDepthMask(false);
        outer.SetPolygonMode(PolygonMode::Line);
        {
            RenderContext inner;
            inner.SetDepthMask(true);
            inner.SetPolygonMode(PolygonMode::Point);
            inner.SetClearColor(vec4(1, 0, 0, 1));
            inner.SetClearDepth(0.0f);
            EXPECT_EQ(r.GetPolygonMode(), PolygonMode::Point);
        }
        EXPECT_FALSE(r.GetDepthMask());
        EXPECT_EQ(r.GetPolygonMode(), PolygonMode::Line);
        EXPECT_EQ(r.GetClearColor(), vec4(0.1f, 0.2f, 0.3f, 1.0f));
        EXPECT_EQ(r.GetClearDepth(), 1.0f);
        EXPECT_EQ(GetInt(GL_DEPTH_WRITEMASK), GL_FALSE);
    }
    EXPECT_TRUE(r.GetDepthMask());
    EXPECT_EQ(r.GetPolygonMode(), PolygonMode::Fill);
    EXPECT_EQ(GetInt(GL_DEPTH_WRITEMASK), GL_TRUE);
    GLint pm[2];
    glGetIntegerv(GL_POLYGON_MODE, pm);
    EXPECT_EQ(pm[0], GL_FILL);
}

} // namespace

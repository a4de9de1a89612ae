// The render state cache against real GL: the defaults reach the driver
// whatever state it started in, and what the cache holds is what GL holds.
// The calls each state takes, and those it saves, are counted on the GL
// recorder in tests/unit/renderer_test.cpp; the cases of both staged alike
// are in tests/support/rendererscenarios.h.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <functional>

#include "glcontext.h"
#include "gpu/renderer.h"
#include "rendererdefaults.h"
#include "rendererscenarios.h"

using namespace qub;
using qub::test::GlContext;

namespace
{

// Sets state through the Renderer cache or RenderContext scopes, then asks the driver through
// glGet and glIsEnabled what it really holds, so a cache that has drifted from GL shows up. Some
// tests make their own calls; the others pass lambdas to a shared scenario, whose Run() stages the
// calls while the lambdas hold the GL checks. The order of calls matters throughout, because GL
// state persists and each check sees the sum of what was set before it.
GLint GetInt(GLenum what)
{
    GLint v[4] = {};
    glGetIntegerv(what, v);
    return v[0];
}

// glGet writes as many values as the state has, up to four for a colour or a box. The array leaves
// room for them, though only the first is returned.
float GetFloat(GLenum what)
{
    GLfloat v[4] = {};
    glGetFloatv(what, v);
    return v[0];
}

class RendererTest : public test::GlTest
{
};

// The raw calls change GL without any Renderer knowing. A constructor that skipped a state because
// it assumed GL's own initial value would leave the upset value in place, for example GL_ALWAYS
// where GL_LEQUAL is expected.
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
    // glGetIntegerv turns a boolean state into 1 or 0, which is why it can be compared with
    // GL_TRUE.
    EXPECT_EQ(GetInt(GL_DEPTH_WRITEMASK), GL_TRUE);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    // Culling GL_FRONT with GL_CW as the front face drops clockwise triangles and keeps
    // counterclockwise ones.
    EXPECT_EQ(GetInt(GL_CULL_FACE_MODE), GL_FRONT);
    EXPECT_EQ(GetInt(GL_FRONT_FACE), GL_CW);
    // GL_POLYGON_MODE returns two values, the front mode and the back mode, so GetInt would show
    // only half of it.
    GLint pm[2];
    glGetIntegerv(GL_POLYGON_MODE, pm);
    EXPECT_EQ(pm[0], GL_FILL);
    EXPECT_EQ(pm[1], GL_FILL);
    EXPECT_EQ(GetInt(GL_PERSPECTIVE_CORRECTION_HINT), GL_NICEST);

    test::ExpectRendererDefaults(r);
}

// The setters run in list order and GL is read only after the last one, so where two entries touch
// the same state the checks see what both leave behind. Reordering the entries changes the
// expected values below.
TEST_F(RendererTest, WhatTheCacheHoldsIsWhatGlHolds)
{
    Renderer &r = *g_renderer;
    // Each setter twice: the second, unchanged, must not undo the first.
    std::function<void()> const sets[] = {
        [&] { r.SetViewport(ibox2(10, 20, 110, 220)); },
        [&] { r.SetClearColor(vec4(0, 0, 0, 1)); },
        [&] { r.SetClearDepth(0.25f); },
        [&] { r.SetAlphaFunc(AlphaFunc::Greater, 0.5f); },
        [&] { r.SetBlendFunc(BlendFunc::One, BlendFunc::One); },
        [&] { r.SetBlendFunc(BlendFunc::Disabled, BlendFunc::One); },
        [&] { r.SetDepthFunc(DepthFunc::Always); },
        [&] { r.SetDepthFunc(DepthFunc::Disabled); },
        [&] { r.SetDepthMask(false); },
        [&] { r.SetCullMode(CullMode::CounterClockwise); },
        [&] { r.SetCullMode(CullMode::None); },
        [&] { r.SetPolygonMode(PolygonMode::Line); },
        [&] { r.SetPolygonMode(PolygonMode::Point); },
    };
    for (auto const &set : sets)
    {
        set();
        set();
    }

    // The box is given by its corners while GL reports a size: 110 - 10 = 100 wide and 220 - 20 =
    // 200 high.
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
    // Disabled came after One, One and only switched blending off, so the source factor is still
    // the earlier GL_ONE. The depth function below likewise stays GL_ALWAYS with its test off, and
    // the front face stays GL_CCW with culling off.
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
    test::scenario::BlendingOffKeepsBothCodes{
        .off = [] { EXPECT_FALSE(glIsEnabled(GL_BLEND)); },
    }.Run();
}

// GL_ONE, GL_ZERO makes the result source * 1 + destination * 0, so the source replaces what was
// there although blending stays enabled. The second check expects factors that differ from this
// pair, so a fallback that stuck would fail it.
TEST_F(RendererTest, OutOfRangeBlendCodesFallBackToOneZero)
{
    test::scenario::OutOfRangeBlendCodesFallBackToOneZero{
        .fallen_back =
            [] {
                EXPECT_TRUE(glIsEnabled(GL_BLEND));
                EXPECT_EQ(GetInt(GL_BLEND_SRC_RGB), GL_ONE);
                EXPECT_EQ(GetInt(GL_BLEND_DST_RGB), GL_ZERO);
            },
        .set_again =
            [] {
                EXPECT_EQ(GetInt(GL_BLEND_SRC_RGB), GL_DST_COLOR);
                EXPECT_EQ(GetInt(GL_BLEND_DST_RGB), GL_ONE_MINUS_CONSTANT_ALPHA);
            },
    }.Run();
}

// Both checks expect a reference of 0.5, so the second proves that the unknown code did not
// overwrite the value set before it.
TEST_F(RendererTest, AlphaValueChangeAndUnknownCodes)
{
    test::scenario::AlphaValueChangeAndUnknownCodes{
        .changed = [] { EXPECT_FLOAT_EQ(GetFloat(GL_ALPHA_TEST_REF), 0.5f); },
        // A code past the table switches the test on without a comparison:
        // the reference value stays.
        .unknown =
            [] {
                EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
                EXPECT_FLOAT_EQ(GetFloat(GL_ALPHA_TEST_REF), 0.5f);
            },
    }.Run();
}

TEST_F(RendererTest, ContextRestoresWhatItChanged)
{
    test::scenario::ContextRestoresWhatItChanged{
        .changed = [] { EXPECT_EQ(GetInt(GL_DEPTH_FUNC), GL_GREATER); },
        .restored =
            [] {
                // These are the values DefaultsReachGlWhateverStateItStartedIn finds after
                // construction. Reading them from the driver shows that the restore reached GL and
                // not just the cache.
                EXPECT_EQ(GetInt(GL_DEPTH_FUNC), GL_LEQUAL);
                EXPECT_EQ(GetInt(GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
                EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
            },
    }.Run();
}

TEST_F(RendererTest, ScissorStartsOffAndIsRestored)
{
    test::scenario::ScissorStartsOffAndIsRestored{
        .off = [] { EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST)); },
        .on =
            [] {
                EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
                GLint box[4] = {};
                glGetIntegerv(GL_SCISSOR_BOX, box);
                // GL_SCISSOR_BOX holds x, y, width and height, so this box spans x 10 to 110 and y
                // 20 to 70.
                EXPECT_EQ(box[0], 10);
                EXPECT_EQ(box[1], 20);
                EXPECT_EQ(box[2], 100);
                EXPECT_EQ(box[3], 50);
            },
        .widened = [] { EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST)); },
        .restored = [] { EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST)); },
    }.Run();
}

// The depth mask goes true, false, true, false, true and the polygon mode Fill, Line, Point, Line,
// Fill. Each scope must put back what it found on entry, which works only if the inner one ends
// before the outer one.
TEST_F(RendererTest, NestedContextsUnwindInReverseOrder)
{
    Renderer &r = *g_renderer;
    {
        RenderContext outer;
        outer.SetDepthMask(false);
        outer.SetPolygonMode(PolygonMode::Line);
        {
            RenderContext inner;
            // True is also the mask's value outside both scopes. Going back to false when this
            // scope ends shows that the outer value is restored, not the default.
            inner.SetDepthMask(true);
            inner.SetPolygonMode(PolygonMode::Point);
            inner.SetClearColor(vec4(1, 0, 0, 1));
            inner.SetClearDepth(0.0f);
            EXPECT_EQ(r.GetPolygonMode(), PolygonMode::Point);
        }
        EXPECT_FALSE(r.GetDepthMask());
        EXPECT_EQ(r.GetPolygonMode(), PolygonMode::Line);
        // The outer context never touched the clear colour or clear depth, so the inner one's end
        // brings back the values from before both.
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

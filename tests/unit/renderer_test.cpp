// The render state cache on the GL recorder: the defaults each take their
// calls once, in order, and a setter called with the value in force issues
// no GL call at all. What reaches a real driver is in
// tests/gl/renderer_test.cpp; the cases of both staged alike are in
// tests/support/rendererscenarios.h.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "glrecording.h"
#include "gpu/gl.h"
#include "gpu/renderer.h"
#include "printers.h"
#include "rendererdefaults.h"
#include "rendererscenarios.h"

using namespace qub;
using qub::test::CallsAre;
using qub::test::RecordedGl;

namespace
{

class RendererTest : public test::RecordedGlTest
{
};

TEST_F(RendererTest, DefaultsEachTakeTheirCallsOnce)
{
    // Counts and recorded calls are cleared right before construction, so all that is checked
    // below comes from the constructor.
    Gl::ResetCounts();
    Gl::Recorder::ClearCalls();
    Renderer r(RecordedGl::Size());

    // The calls, each once.
    struct
    {
        // The alpha function is expected 0 times because the alpha test starts disabled and its
        // function is then not sent. The three Enable calls are blending, depth test and face
        // culling.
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
    // The table adds up to 14 calls. Comparing that with the overall total also catches a call to
    // any function the table does not list.
    EXPECT_EQ(Gl::TotalCount(), total);

    // In the order of the state block, with GL's values.
    EXPECT_TRUE(CallsAre({
        {Gl::Viewport, {0, 0, 640, 480}},
        {Gl::ClearColor, {0.1f, 0.2f, 0.3f, 1.0f}},
        {Gl::ClearDepth, {1.0}},
        {Gl::Disable, {GL_ALPHA_TEST}},
        {Gl::Enable, {GL_BLEND}},
        {Gl::BlendFunc, {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}},
        {Gl::DepthFunc, {GL_LEQUAL}},
        {Gl::Enable, {GL_DEPTH_TEST}},
        {Gl::DepthMask, {GL_TRUE}},
        {Gl::Enable, {GL_CULL_FACE}},
        {Gl::CullFace, {GL_FRONT}},
        {Gl::FrontFace, {GL_CW}},
        {Gl::PolygonMode, {GL_FRONT_AND_BACK, GL_FILL}},
        {Gl::Hint, {GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST}},
    }));

    test::ExpectRendererDefaults(r);
}

TEST_F(RendererTest, ZeroSizedViewportIsTheOneDefaultNotSent)
{
    // A size of 640 by 480 made one Viewport call above, while an empty one makes none, so the
    // number of calls at construction depends on the size.
    Gl::ResetCounts();
    Renderer r(ivec2(0, 0));
    EXPECT_EQ(Gl::Count(Gl::Viewport), 0);
}

TEST_F(RendererTest, UnchangedValuesIssueNothing)
{
    Renderer &r = *g_renderer;
    // The cases share one renderer and leave their values behind. A new case must set something
    // different from what is then in force, or its first call would issue nothing and fail the
    // check for more than 0.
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
        // Only the repeat is counted from here. The check before it matters as much, because a
        // setter that sent nothing at all would otherwise pass.
        Gl::ResetCounts();
        c.set();
        EXPECT_EQ(Gl::TotalCount(), 0) << c.what;
    }
}

TEST_F(RendererTest, BlendingOffKeepsBothCodes)
{
    // The scenario runs the steps and calls back here to compare the recorded calls. Switching
    // blending off must send the Disable alone, with no BlendFunc.
    test::scenario::BlendingOffKeepsBothCodes{
        .off = [] { EXPECT_TRUE(CallsAre({{Gl::Disable, {GL_BLEND}}})); },
    }.Run();
}

TEST_F(RendererTest, OutOfRangeBlendCodesFallBackToOneZero)
{
    // The unknown codes arrive at GL as GL_ONE and GL_ZERO. Enable appears before both BlendFunc
    // calls, so a change of codes sends it again even though blending is already on.
    test::scenario::OutOfRangeBlendCodesFallBackToOneZero{
        .set_again =
            [] {
                EXPECT_TRUE(CallsAre({
                    {Gl::Enable, {GL_BLEND}},
                    {Gl::BlendFunc, {GL_ONE, GL_ZERO}},
                    {Gl::Enable, {GL_BLEND}},
                    {Gl::BlendFunc, {GL_DST_COLOR, GL_ONE_MINUS_CONSTANT_ALPHA}},
                }));
            },
    }.Run();
}

TEST_F(RendererTest, AlphaValueChangeAndUnknownCodes)
{
    // A change of the reference value sends both calls, the function first and the Enable second.
    // Blending does it the other way round, and CallsAre compares the order.
    test::scenario::AlphaValueChangeAndUnknownCodes{
        .changed =
            [] { EXPECT_TRUE(CallsAre({{Gl::AlphaFunc, {GL_GREATER, 0.5}}, {Gl::Enable, {GL_ALPHA_TEST}}})); },
    }.Run();
}

TEST_F(RendererTest, NanClearColourIsSentEveryTime)
{
    // NaN is not equal to itself, so comparing the new colour with the one in force finds a change
    // even when the same vector is set twice. Both calls therefore reach GL.
    vec4 nan(NAN, 0, 0, 1);
    Gl::ResetCounts();
    g_renderer->SetClearColor(nan);
    g_renderer->SetClearColor(nan);
    EXPECT_EQ(Gl::Count(Gl::ClearColor), 2);
}

TEST_F(RendererTest, ContextRestoresWhatItChanged)
{
    // Only state that was changed comes back: the list has no clear colour, depth mask or culling
    // call. The alpha test returns to disabled, again without an AlphaFunc call.
    test::scenario::ContextRestoresWhatItChanged{
        .restored =
            [] {
                // Restored in the order of the state block.
                EXPECT_TRUE(CallsAre({
                    {Gl::Viewport, {0, 0, 640, 480}},
                    {Gl::Disable, {GL_ALPHA_TEST}},
                    {Gl::Enable, {GL_BLEND}},
                    {Gl::BlendFunc, {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}},
                    {Gl::DepthFunc, {GL_LEQUAL}},
                    {Gl::Enable, {GL_DEPTH_TEST}},
                }));
            },
    }.Run();
}

TEST_F(RendererTest, ScissorStartsOffAndIsRestored)
{
    // Switching the scissor on sends the Enable and then the box, which GL takes as corner and
    // size: 10, 20 with 100 by 50 reaches to 110, 70.
    test::scenario::ScissorStartsOffAndIsRestored{
        .on = [] { EXPECT_TRUE(CallsAre({{Gl::Enable, {GL_SCISSOR_TEST}}, {Gl::Scissor, {10, 20, 100, 50}}})); },
    }.Run();
}

} // namespace

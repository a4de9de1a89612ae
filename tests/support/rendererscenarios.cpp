/*
 * Drives g_renderer through state changes and checks which of them reach GL. A run starts from the
 * renderer's defaults, makes a change, compares the door's counts and the getters, then hands over
 * to a look for what GL itself received or holds. Counts run on from the last Mark or ResetCounts,
 * so moving either one changes the expected numbers.
 */
#include "rendererscenarios.h"

#include <gtest/gtest.h>

#include "gpu/renderer.h"

namespace qub::test::scenario
{

void BlendingOffKeepsBothCodes::Run() const
{
    Renderer &r = *g_renderer;
    Mark();
    r.SetBlendFunc(BlendFunc::Disabled, BlendFunc::One);
    EXPECT_EQ(Gl::Count(Gl::Disable), 1);
    EXPECT_EQ(Gl::TotalCount(), 1);
    EXPECT_EQ(r.GetBlendFuncSrc(), BlendFunc::Disabled);
    EXPECT_EQ(r.GetBlendFuncDst(), BlendFunc::One);
    Call(off);

    Gl::ResetCounts();
    // The same pair again is answered by the cache. Below, only the destination changes, from One
    // to Zero, and that alone sends a second Disable.
    r.SetBlendFunc(BlendFunc::Disabled, BlendFunc::One);
    EXPECT_EQ(Gl::TotalCount(), 0);
    r.SetBlendFunc(BlendFunc::Disabled, BlendFunc::Zero);
    EXPECT_EQ(Gl::Count(Gl::Disable), 1);
    EXPECT_EQ(Gl::TotalCount(), 1);
}

void OutOfRangeBlendCodesFallBackToOneZero::Run() const
{
    Mark();
    g_renderer->SetBlendFunc((BlendFunc)20, (BlendFunc)-3);
    Call(fallen_back);
    // No Mark in between: on the recorder, set_again also sees the calls of the fallback.
    g_renderer->SetBlendFunc(BlendFunc::DstColor, BlendFunc::OneMinusConstantAlpha);
    Call(set_again);
}

void AlphaValueChangeAndUnknownCodes::Run() const
{
    Renderer &r = *g_renderer;
    // Set before Mark, so that only the step from 0.25 to 0.5 is counted.
    r.SetAlphaFunc(AlphaFunc::Greater, 0.25f);
    Mark();
    r.SetAlphaFunc(AlphaFunc::Greater, 0.5f);
    EXPECT_EQ(Gl::Count(Gl::AlphaFunc), 1);
    Call(changed);

    // A code past the table switches the test on without a comparison.
    r.SetAlphaFunc(AlphaFunc::Disabled, 0.0f);
    Gl::ResetCounts();
    r.SetAlphaFunc((AlphaFunc)9, 0.75f);
    EXPECT_EQ(Gl::Count(Gl::AlphaFunc), 0);
    EXPECT_EQ(Gl::Count(Gl::Enable), 1);
    Call(unknown);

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
    // The cache holds 3 by now, so Clockwise counts as a change and is sent.
    r.SetCullMode(CullMode::Clockwise);
    EXPECT_EQ(Gl::Count(Gl::FrontFace), 1);
}

void ContextRestoresWhatItChanged::Run() const
{
    Renderer &r = *g_renderer;
    {
        // Reset before the constructor, so that both ends of the context's life are counted.
        Gl::ResetCounts();
        RenderContext nothing;
    }
    EXPECT_EQ(Gl::TotalCount(), 0);

    {
        RenderContext rc;
        rc.SetDepthFunc(DepthFunc::Always);
        // A second change to one state: the end must bring back LessOrEqual from before the
        // context, not Always.
        rc.SetDepthFunc(DepthFunc::Greater);
        rc.SetBlendFunc(BlendFunc::One, BlendFunc::Zero);
        rc.SetAlphaFunc(AlphaFunc::Greater, 0.5f);
        rc.SetViewport(ibox2(0, 0, 320, 240));
        EXPECT_EQ(r.GetDepthFunc(), DepthFunc::Greater);
        EXPECT_EQ(r.GetViewport().B, ivec2(320, 240));
        Call(changed);
        // Last in the block, so that the restored look sees just the destructor's calls.
        Mark();
    }
    EXPECT_EQ(r.GetDepthFunc(), DepthFunc::LessOrEqual);
    EXPECT_EQ(r.GetBlendFuncSrc(), BlendFunc::SrcAlpha);
    EXPECT_EQ(r.GetBlendFuncDst(), BlendFunc::OneMinusSrcAlpha);
    EXPECT_EQ(r.GetAlphaFunc(), AlphaFunc::Disabled);
    EXPECT_EQ(r.GetViewport().B, ivec2(640, 480));
    Call(restored);

    // A context whose change was undone by hand restores through the cache:
    // nothing left to send.
    {
        RenderContext rc;
        rc.SetCullMode(CullMode::None);
        r.SetCullMode(CullMode::Clockwise);
        // The cache is back at Clockwise here, which is also what the destructor sets.
        Gl::ResetCounts();
    }
    EXPECT_EQ(Gl::TotalCount(), 0);
}

void ScissorStartsOffAndIsRestored::Run() const
{
    Renderer &r = *g_renderer;
    Call(off);
    Mark();
    r.SetScissor(ibox2(5, 5, 5, 9)); // empty: off, as it is
    EXPECT_EQ(Gl::TotalCount(), 0);
    Call(off);
    {
        RenderContext rc;
        rc.SetScissor(ibox2(10, 20, 110, 70));
        rc.SetScissor(ibox2(10, 20, 110, 70));
        EXPECT_EQ(Gl::Count(Gl::Enable), 1);
        EXPECT_EQ(Gl::Count(Gl::Scissor), 1);
        Call(on);
        rc.SetScissor(ibox2(0, 0, 640, 480));
        EXPECT_EQ(Gl::Count(Gl::Enable), 1) << "already on";
        Call(widened);
    }
    EXPECT_EQ(Gl::Count(Gl::Disable), 1);
    // The corner of the starting box, not the (5, 9) of the empty box set above.
    EXPECT_EQ(r.GetScissor().B, ivec2(0, 0));
    Call(restored);
}

} // namespace qub::test::scenario

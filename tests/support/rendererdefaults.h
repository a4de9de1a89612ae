// What a new Renderer holds for a 640 x 480 window, checked the same way
// on the GL recorder and on a real driver.
#pragma once

#include <gtest/gtest.h>

#include "gpu/renderer.h"

namespace qub::test
{

inline void ExpectRendererDefaults(Renderer const &r)
{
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

} // namespace qub::test

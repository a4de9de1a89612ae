// Shaders on the GL recorder: the version probe runs once, the cache
// compiles a pair of stage texts once, and what a build asks of GL. What
// drivers make of the sources is in tests/gl/shader_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "glrecording.h"
#include "gpu/gl.h"
#include "gpu/shader.h"
#include "gpu/shadertext.h"
#include "logcapture.h"
#include "shadersources.h"

using namespace qub;
using qub::test::LogCapture;

namespace
{

class ShaderTest : public test::RecordedGlTest
{
};


TEST_F(ShaderTest, ProbeFindsTheVersionOnce)
{
    // The recorder compiles everything without a word: 1.30.
    EXPECT_EQ(Shader::GetGlslVersion(), 130);
    Gl::ResetCounts();
    EXPECT_EQ(Shader::GetGlslVersion(), 130);
    EXPECT_EQ(Gl::TotalCount(), 0);
}

TEST_F(ShaderTest, SameStageTextsShareOneProgram)
{
    Shader *first = Shader::Create(test::kTilesShader);
    Gl::ResetCounts();
    EXPECT_EQ(Shader::Create(test::kTilesShader), first);
    EXPECT_EQ(Gl::TotalCount(), 0);

    // Other sections do not count; the stage texts do.
    std::string other = std::string(test::kTilesShader) + "[frag.hlsl]\nwhatever\n";
    EXPECT_EQ(Shader::Create(other.c_str()), first);
    EXPECT_EQ(Gl::TotalCount(), 0);

    std::string changed = test::kTilesShader;
    changed.replace(changed.find("u_gain, float"), 6, "1.0   ");
    Shader *second = Shader::Create(changed.c_str());
    EXPECT_NE(second, first);
    EXPECT_EQ(second->GetVertexCrc(), first->GetVertexCrc());
    EXPECT_EQ(Gl::Count(Gl::CompileShader), 2);
}

TEST_F(ShaderTest, ABuildCompilesBothStagesLinksAndListsTheAttributes)
{
    Shader::GetGlslVersion();
    std::string source = std::string(test::kTilesShader) + "// built once here\n";
    source.replace(source.find("u_mode;"), 7, "u_mode2;");
    source.replace(source.find("float(u_mode)"), 13, "float(u_mode2)");
    LogCapture log;
    Gl::Recorder::ClearCalls();
    Shader *shader = Shader::Create(source.c_str());
    EXPECT_EQ(log.Lines(), std::vector<std::string>{});

    using F = Gl::Function;
    std::vector<F> const stage = {Gl::CreateShader, Gl::ShaderSource, Gl::CompileShader, Gl::GetShaderInfoLog,
                                  Gl::GetShaderiv};
    std::vector<F> want = stage;
    want.insert(want.end(), stage.begin(), stage.end());
    for (F f : {Gl::CreateProgram, Gl::AttachShader, Gl::AttachShader, Gl::LinkProgram, Gl::GetProgramInfoLog,
                Gl::GetProgramiv, Gl::ValidateProgram, Gl::GetProgramiv, Gl::GetProgramiv, Gl::GetProgramiv,
                Gl::GetActiveAttrib, Gl::GetAttribLocation, Gl::GetActiveAttrib, Gl::GetAttribLocation})
        want.push_back(f);
    EXPECT_EQ(test::RecordedFunctions(), want);

    // The stage texts reach the compiler as they are, on 1.30.
    std::vector<Gl::RecordedCall> sources = test::RecordedCalls(Gl::ShaderSource);
    ASSERT_EQ(sources.size(), 2u);
    ShaderText text(source.c_str());
    EXPECT_STREQ(sources[0].m_text.C(), text.Find("vert.glsl"));
    EXPECT_STREQ(sources[1].m_text.C(), text.Find("frag.glsl"));

    ShaderAttrib pos = shader->GetAttribLocation(VertexUsage::Position, 0);
    ShaderAttrib tex = shader->GetAttribLocation(VertexUsage::TexCoord, 0);
    EXPECT_EQ(pos.Location(), 0);
    EXPECT_EQ(tex.Location(), 1);
    EXPECT_NE(shader->GetUniformLocation("u_mode2").m_location, -1);
    EXPECT_EQ(shader->GetUniformLocation("u_absent").m_location, -1);
}

} // namespace

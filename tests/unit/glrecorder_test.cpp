// The GL door's recorder, on which the whole unit binary draws: chosen here
// before the first test, it records every call and answers as a driver that
// accepts everything would.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "glrecording.h"
#include "gpu/gl.h"
#include "gpu/glrecorder.h"

using namespace qub;

namespace
{

// No display here: every GL call of the unit tests goes to the recorder.
class RecorderEnvironment : public ::testing::Environment
{
public:
    // GoogleTest runs this after all static initialisation and before the first test, so the
    // global registered below takes effect wherever its object file falls in the link order.
    // GoogleTest owns the environment and deletes it.
    void SetUp() override { Gl::Use(Gl::Backend::Recorder); }
};

::testing::Environment *const g_recorder = ::testing::AddGlobalTestEnvironment(new RecorderEnvironment);

class GlRecorderTest : public ::testing::Test
{
protected:
    // The backend check is an ASSERT: if an earlier test left the driver chosen, the body is
    // skipped instead of calling GL without a context. Clearing the calls lets tests index the
    // record from zero, and setting integer attributes back to true undoes what the first test
    // below turns off.
    void SetUp() override
    {
        ASSERT_EQ(Gl::InUse(), Gl::Backend::Recorder);
        Gl::Recorder::ClearCalls();
        Gl::Recorder::SetIntegerAttribs(true);
    }
};

TEST_F(GlRecorderTest, TheDriverIsTheDefaultAndOneCallChoosesTheBackend)
{
    // No QUB_GL call is made while the driver is chosen, only InUse is asked. The recorder has to
    // be chosen again before Init, since the rest of the test and the whole binary draw on it.
    Gl::Use(Gl::Backend::Driver);
    EXPECT_EQ(Gl::InUse(), Gl::Backend::Driver);
    Gl::Use(Gl::Backend::Recorder);
    EXPECT_EQ(Gl::InUse(), Gl::Backend::Recorder);
    // Nothing to load, and every entry point there.
    EXPECT_EQ(Gl::Init(), (GLenum)GLEW_OK);
    EXPECT_TRUE(Gl::Provides(Gl::VertexAttribIPointer));
    // Only the answer for the integer attribute entry point follows this switch. DrawArrays is
    // still provided, so code under test can be led down its fallback path on its own.
    Gl::Recorder::SetIntegerAttribs(false);
    EXPECT_FALSE(Gl::Provides(Gl::VertexAttribIPointer));
    EXPECT_TRUE(Gl::Provides(Gl::DrawArrays));
}

TEST_F(GlRecorderTest, CallsAreRecordedInOrderWithTheirArguments)
{
    QUB_GL(Viewport, 1, 2, 30, 40);
    QUB_GL(ClearColor, 0.5f, 0.25f, 0.0f, 1.0f);
    QUB_GL(Enable, GL_BLEND);
    EXPECT_TRUE(test::CallsAre({
        {Gl::Viewport, {1, 2, 30, 40}},
        {Gl::ClearColor, {0.5, 0.25, 0, 1}},
        {Gl::Enable, {GL_BLEND}},
    }));
    EXPECT_EQ(Gl::Recorder::Calls()[0].m_argc, 4);
    Gl::Recorder::ClearCalls();
    EXPECT_EQ(Gl::Recorder::Calls().Count(), 0);
}

TEST_F(GlRecorderTest, GenCallsGiveFreshNamesAndDeletesTakeThemBack)
{
    GLuint b[3] = {}, t = 0;
    QUB_GL(GenBuffers, 3, b);
    QUB_GL(GenTextures, 1, &t);
    EXPECT_NE(b[0], 0u);
    EXPECT_NE(b[0], b[1]);
    EXPECT_NE(b[1], b[2]);
    EXPECT_NE(t, 0u);
    // b + 1 with a count of 2 takes back the second and third names and leaves b[0] alive, so the
    // record must hold b[1] and b[2] and not simply the first two made.
    QUB_GL(DeleteBuffers, 2, b + 1);
    std::vector<Gl::RecordedCall> made = test::RecordedCalls(Gl::GenBuffers);
    std::vector<Gl::RecordedCall> gone = test::RecordedCalls(Gl::DeleteBuffers);
    ASSERT_EQ(made.size(), 1u);
    ASSERT_EQ(gone.size(), 1u);
    ASSERT_EQ(made[0].m_names.Count(), 3);
    EXPECT_EQ(made[0].m_names[2], b[2]);
    ASSERT_EQ(gone[0].m_names.Count(), 2);
    EXPECT_EQ(gone[0].m_names[0], b[1]);
    EXPECT_EQ(gone[0].m_names[1], b[2]);
}

TEST_F(GlRecorderTest, ProgramsCompileLinkAndListTheirDeclarations)
{
    // The indented attribute line and the space before a semicolon check that declarations are
    // found whatever their spacing. The varying must not be counted as an attribute.
    char const *vert = "#version 120\n"
                       "uniform mat4 u_mvp;\n"
                       "  attribute vec3 in_Position;\n"
                       "attribute vec4 in_Color ;\n"
                       "varying vec4 pass_Color;\n"
                       "void main() { gl_Position = u_mvp * vec4(in_Position, 1.0); pass_Color = in_Color; }\n";
    // In a fragment shader "in" declares an input from the vertex stage, so pass_Color must stay
    // out of the attribute list. u_mvp appears in both stages to show that it is listed once.
    char const *frag = "#version 130\n"
                       "in vec4 pass_Color;\n"
                       "uniform float u_gain[4];\n"
                       "uniform mat4 u_mvp;\n"
                       "void main() { gl_FragColor = pass_Color * u_gain[0]; }\n";
    GLuint vs = QUB_GL(CreateShader, GL_VERTEX_SHADER);
    GLuint fs = QUB_GL(CreateShader, GL_FRAGMENT_SHADER);
    EXPECT_NE(vs, fs);
    QUB_GL(ShaderSource, vs, 1, &vert, nullptr);
    // With a length of 5 only "#vers" of the source counts. The full text is sent again below with
    // a null length, which means null-terminated; without that the link would have no fragment
    // uniforms to list.
    GLint length = 5;
    QUB_GL(ShaderSource, fs, 1, &frag, &length);
    EXPECT_EQ(std::string(test::RecordedCalls(Gl::ShaderSource)[1].m_text.C()), "#vers");
    QUB_GL(ShaderSource, fs, 1, &frag, nullptr);
    QUB_GL(CompileShader, vs);
    GLint status = GL_FALSE;
    QUB_GL(GetShaderiv, vs, GL_COMPILE_STATUS, &status);
    EXPECT_EQ(status, GL_TRUE);
    // The log and its length start with wrong values so that an answer that was not written shows
    // up as a failure.
    char log[16] = "junk";
    GLsizei len = 99;
    QUB_GL(GetShaderInfoLog, vs, (GLsizei)sizeof log, &len, log);
    EXPECT_EQ(len, 0);
    EXPECT_STREQ(log, "");

    // GL draws shader and program names from one pool, so the program must differ from both
    // shaders.
    GLuint program = QUB_GL(CreateProgram);
    EXPECT_NE(program, vs);
    EXPECT_NE(program, fs);
    QUB_GL(AttachShader, program, vs);
    QUB_GL(AttachShader, program, fs);
    QUB_GL(LinkProgram, program);
    QUB_GL(GetProgramiv, program, GL_LINK_STATUS, &status);
    EXPECT_EQ(status, GL_TRUE);
    GLint count = 0, longest = 0;
    QUB_GL(GetProgramiv, program, GL_ACTIVE_ATTRIBUTES, &count);
    QUB_GL(GetProgramiv, program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &longest);
    EXPECT_EQ(count, 2);
    // GL counts the terminating null in the longest name, 11 + 1 = 12 here, but not in the length
    // that GetActiveAttrib returns, which is 8 for in_Color.
    EXPECT_EQ(longest, (GLint)strlen("in_Position") + 1);
    char name[32] = {};
    GLsizei namelen = 0;
    GLint size = 0;
    GLenum type = 0;
    QUB_GL(GetActiveAttrib, program, 1, (GLsizei)sizeof name, &namelen, &size, &type, name);
    EXPECT_STREQ(name, "in_Color");
    EXPECT_EQ(namelen, 8);
    EXPECT_EQ(QUB_GL(GetAttribLocation, program, "in_Position"), 0);
    EXPECT_EQ(QUB_GL(GetAttribLocation, program, "in_Color"), 1);
    EXPECT_EQ(QUB_GL(GetAttribLocation, program, "pass_Color"), -1);
    // Both stages' uniforms, each once.
    EXPECT_EQ(QUB_GL(GetUniformLocation, program, "u_mvp"), 0);
    // u_mvp takes location 0 from the vertex stage and is not numbered again for the fragment
    // stage, so u_gain gets 1. The array is found by its bare name, without [0].
    EXPECT_EQ(QUB_GL(GetUniformLocation, program, "u_gain"), 1);
    EXPECT_EQ(QUB_GL(GetUniformLocation, program, "u_absent"), -1);
    EXPECT_STREQ(test::RecordedCalls(Gl::GetUniformLocation)[1].m_text.C(), "u_gain");
}

TEST_F(GlRecorderTest, PixelsReadBackAreTransparentBlack)
{
    // The buffer starts as 0xab, so a call that wrote nothing, or fewer than 2 * 3 * 4 = 24 bytes,
    // would fail.
    std::vector<uint8_t> px(2 * 3 * 4, 0xab);
    QUB_GL(ReadPixels, 0, 0, 2, 3, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    EXPECT_EQ(px, std::vector<uint8_t>(2 * 3 * 4, 0));
}

} // namespace

// Shaders on real GL: the version probe, what reaches the compiler on each
// driver, attributes, uniforms and every failure line. That the probe and
// the cache save their calls is counted on the GL recorder in
// tests/unit/shader_test.cpp.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "glcontext.h"
#include "gpu/shader.h"
#include "gpu/shadertext.h"
#include "logcapture.h"
#include "shadersources.h"

using namespace qub;
using qub::test::LogCapture;

namespace
{

// Compiles shaders through Shader::Create on a live GL context, then checks the result from two
// sides: the state GL itself reports and the log lines the shader code wrote. StageSource and
// Linked ask the driver about the program, while Errors narrows a captured log to its failures. A
// LogCapture has to exist before the Create call whose lines it should hold. Where a test creates
// the same source twice, it expects the same Shader back, including for sources that failed to
// compile or link.
class ShaderTest : public test::GlTest
{
};

// The softpipe run limits the driver to GLSL 1.20.
int ExpectedVersion()
{
    // getenv gives null for an unset variable, so that is tested before strcmp. The match is
    // exact: "120" expects 120, while an unset variable or any other text expects 130.
    char const *glsl = getenv("MESA_GLSL_VERSION_OVERRIDE");
    return glsl && !strcmp(glsl, "120") ? 120 : 130;
}

// Searching from position 0 backwards can match only at the start, so this is a prefix test. Debug
// and warning lines are dropped, which lets a test demand an empty list even when a driver
// comments on a source it accepts.
std::vector<std::string> Errors(LogCapture const &log)
{
    std::vector<std::string> errors;
    for (std::string const &line : log.Lines())
        if (line.rfind("ERROR: ", 0) == 0)
            errors.push_back(line);
    return errors;
}

// What the compiler was given for a stage of the program.
std::string StageSource(Shader const *shader, GLenum type)
{
    GLuint shaders[2] = {};
    GLsizei n = 0;
    glGetAttachedShaders(shader->GetProgram(), 2, &n, shaders);
    for (GLsizei i = 0; i < n; ++i)
    {
        GLint t = 0, len = 0;
        glGetShaderiv(shaders[i], GL_SHADER_TYPE, &t);
        glGetShaderiv(shaders[i], GL_SHADER_SOURCE_LENGTH, &len);
        // GL counts the terminating null in the source length and reports 0 when there is no
        // source. Past this check the buffer therefore has room for the text and its null, and can
        // be returned as a C string.
        if ((GLenum)t != type || len <= 0)
            continue;
        std::vector<char> src((size_t)len);
        glGetShaderSource(shaders[i], len, nullptr, src.data());
        return src.data();
    }
    return "<none>";
}

// Starts from GL_FALSE, so a query that writes nothing counts as not linked.
bool Linked(Shader const *shader)
{
    GLint status = GL_FALSE;
    glGetProgramiv(shader->GetProgram(), GL_LINK_STATUS, &status);
    return status == GL_TRUE;
}


TEST_F(ShaderTest, ProbeFindsTheDriversVersionOnce)
{
    EXPECT_EQ(Shader::GetGlslVersion(), ExpectedVersion());
    EXPECT_EQ(Shader::GetGlslVersion(), ExpectedVersion());
}

TEST_F(ShaderTest, A130SourceCompilesOnEveryDriver)
{
    LogCapture log;
    Shader *shader = Shader::Create(test::kTilesShader);
    EXPECT_TRUE(Linked(shader));
    EXPECT_EQ(Errors(log), std::vector<std::string>{});

    // Splits the same source a second time to get the section texts to compare with. A section
    // begins with the newline after its header, which is why the expected strings below start with
    // "\n#version".
    ShaderText text(test::kTilesShader);
    std::string vert = text.Find("vert.glsl"), frag = text.Find("frag.glsl");
    if (Shader::GetGlslVersion() >= 130)
    {
        // Unchanged.
        EXPECT_EQ(StageSource(shader, GL_VERTEX_SHADER), vert);
        EXPECT_EQ(StageSource(shader, GL_FRAGMENT_SHADER), frag);
    }
    else
    {
        // GLSL 1.20 has no in or out for globals, so vertex inputs must arrive as attribute, and
        // pass_TexCoord as varying in both stages. The rest of the text has to survive the rewrite
        // exactly.
        EXPECT_EQ(StageSource(shader, GL_VERTEX_SHADER),
                  "\n#version 120\nattribute vec3 in_Position;\nattribute vec2 in_TexCoord;\n"
                  "varying vec2 pass_TexCoord;\nuniform mat4 u_matrix;\nvoid main()\n{\n"
                  "    pass_TexCoord = in_TexCoord;\n    gl_Position = u_matrix * vec4(in_Position, 1.0);\n}");
        EXPECT_EQ(StageSource(shader, GL_FRAGMENT_SHADER),
                  "\n#version 120\nvarying vec2 pass_TexCoord;\nuniform float u_gain;\n"
                  "uniform vec2 u_offset;\nuniform int u_mode;\nvoid main()\n{\n"
                  "    gl_FragColor = vec4(pass_TexCoord + u_offset, u_gain, float(u_mode));\n}");
    }
    // The checksums are taken over the section text before any rewriting. On a 1.20 driver they
    // still match the text from ShaderText, not what the compiler was given, so they do not depend
    // on the driver.
    EXPECT_EQ(shader->GetVertexCrc(), Crc32(vert.c_str()));
    EXPECT_EQ(shader->GetFragmentCrc(), Crc32(frag.c_str()));
}

TEST_F(ShaderTest, LongSourcesCompile)
{
    // Far beyond the 4096 bytes the rewritten text once had to fit in.
    std::string vert = "[vert.glsl]\n#version 130\nin vec2 in_Position;\n";
    std::string frag = "[frag.glsl]\n#version 130\n";
    std::string sum;
    for (int i = 0; i < 300; ++i)
    {
        std::string n = std::to_string(i);
        // The padding adds over 21,000 bytes to the vertex stage alone. The "in vec2" in it is
        // text a keyword rewrite may meet outside a declaration.
        vert += "// padding line " + n + " to make this source long, with in vec2 in a comment\n";
        frag += "uniform float u_value" + n + ";\n";
        // Each uniform goes into the sum because a linker may drop an unused one, and its location
        // would then be -1.
        sum += " + u_value" + n;
    }
    vert += "out vec2 pass_pos;\nvoid main()\n{\n    pass_pos = in_Position;\n"
            "    gl_Position = vec4(in_Position, 0.0, 1.0);\n}\n";
    frag += "in vec2 pass_pos;\nvoid main()\n{\n    gl_FragColor = vec4(pass_pos, 0.0" + sum + ", 1.0);\n}\n";
    std::string source = vert + frag;
    // Keeps the test meaningful if the loop is shortened: the source must stay above 12,288 bytes.
    ASSERT_GT(source.size(), 3 * 4096u);

    LogCapture log;
    Shader *shader = Shader::Create(source.c_str());
    EXPECT_TRUE(Linked(shader));
    EXPECT_EQ(Errors(log), std::vector<std::string>{});
    // The last uniform declared, so a fragment source cut short would not provide it.
    EXPECT_NE(shader->GetUniformLocation("u_value299").m_location, -1);
}

TEST_F(ShaderTest, AttributesAreFoundByName)
{
    // Each attribute contributes to gl_Position, which keeps it active after linking. The names
    // cover a numbered semantic, one with a non-numeric ending, plain ones and one that is no
    // known semantic.
    char const *source =
        "[vert.glsl]\n#version 120\n"
        "attribute vec3 in_Position;\n"
        "attribute vec2 in_TexCoord1;\n"
        "attribute vec2 in_TexCoordExt;\n"
        "attribute vec4 in_Color;\n"
        "attribute float in_Weird;\n"
        "void main()\n{\n"
        "    gl_Position = vec4(in_Position + vec3(in_TexCoord1 + in_TexCoordExt, in_Weird), 1.0) + in_Color;\n"
        "}\n"
        "[frag.glsl]\n#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n";
    LogCapture log;
    Shader *shader = Shader::Create(source);
    // The unknown name costs one log line and no more; the other four attributes are still found
    // below.
    EXPECT_EQ(Errors(log), std::vector<std::string>{"ERROR: unable to parse attribute semantic from name: in_Weird\n"});
    GLuint program = shader->GetProgram();

    struct Case
    {
        VertexUsage usage;
        int index;
        char const *name;
    } const cases[] = {
        {VertexUsage::Position, 0, "in_Position"},
        {VertexUsage::TexCoord, 1, "in_TexCoord1"},
        {VertexUsage::TexCoord, 0, "in_TexCoordExt"},
        {VertexUsage::Color, 0, "in_Color"},
    };
    for (Case const &c : cases)
    {
        ShaderAttrib a = shader->GetAttribLocation(c.usage, c.index);
        EXPECT_EQ(a.Usage(), c.usage) << c.name;
        EXPECT_EQ(a.Index(), c.index) << c.name;
        // The linker chooses the locations, so they are compared with GL's own answer and not with
        // fixed numbers. The check for 0 or more rules out both sides agreeing on -1.
        EXPECT_EQ(a.Location(), glGetAttribLocation(program, c.name)) << c.name;
        EXPECT_GE(a.Location(), 0) << c.name;
    }

    // Drops the in_Weird line, since the log is compared as a whole below.
    log.Clear();
    ShaderAttrib missing = shader->GetAttribLocation(VertexUsage::Normal, 0);
    EXPECT_EQ(missing.Location(), -1);
    EXPECT_EQ(missing.Usage(), VertexUsage::Normal);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"ERROR: queried attribute is unavailable for this shader\n"});
}

TEST_F(ShaderTest, UniformsReachTheBoundProgram)
{
    Shader *shader = Shader::Create(test::kTilesShader);
    GLuint program = shader->GetProgram();
    ShaderUniform gain = shader->GetUniformLocation("u_gain");
    ShaderUniform offset = shader->GetUniformLocation("u_offset");
    ShaderUniform mode = shader->GetUniformLocation("u_mode");
    ShaderUniform matrix = shader->GetUniformLocation("u_matrix");
    EXPECT_EQ(shader->GetUniformLocation("u_absent").m_location, -1);
    EXPECT_EQ(ShaderUniform().m_location, -1);

    // glUniform calls write to the program in use, so the shader is bound before the values are
    // set.
    shader->Bind();
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ((GLuint)current, program);

    mat4 m = mat4::translate(1, 2, 3);
    shader->SetUniform(gain, 0.75f);
    shader->SetUniform(offset, vec2(0.25f, -2.0f));
    shader->SetUniform(mode, 3);
    shader->SetUniform(matrix, m);
    // The unset default is ignored by GL.
    shader->SetUniform(ShaderUniform(), 1.0f);

    // Sized for the matrix. GL writes as many floats as the uniform has, so the scalar fills one
    // and the vector two.
    GLfloat f[16] = {};
    glGetUniformfv(program, gain.m_location, f);
    EXPECT_EQ(f[0], 0.75f);
    glGetUniformfv(program, offset.m_location, f);
    EXPECT_EQ(f[0], 0.25f);
    EXPECT_EQ(f[1], -2.0f);
    GLint i = 0;
    glGetUniformiv(program, mode.m_location, &i);
    EXPECT_EQ(i, 3);
    glGetUniformfv(program, matrix.m_location, f);
    // Comparing the 64 bytes shows that the matrix was not transposed on its way to GL.
    EXPECT_EQ(0, memcmp(f, m.Data(), sizeof(f)));
    EXPECT_EQ(f[12], 1.0f); // column-major: the translation is the last column

    shader->Unbind();
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
}

TEST_F(ShaderTest, MissingSectionsAreLogged)
{
    // vert and frag say which sections the source has; a missing section must produce its own
    // line, so the first case expects both.
    struct Case
    {
        char const *source;
        bool vert, frag;
    } const cases[] = {
        {"void main() {}\n", false, false},
        {"[vert.glsl]\nvoid main() { gl_Position = vec4(0.0); }\n", true, false},
        {"[frag.glsl]\nvoid main() { gl_FragColor = vec4(0.0); }\n", false, true},
    };
    for (Case const &c : cases)
    {
        LogCapture log;
        Shader *shader = Shader::Create(c.source);
        // Whatever the messages say, Create still returns an object. The assertion ends the test
        // before a null pointer could be used below.
        ASSERT_NE(shader, nullptr);
        EXPECT_EQ(log.Has("ERROR: no vertex shader found… sorry, I’m gonna crash now.\n"), !c.vert) << c.source;
        EXPECT_EQ(log.Has("ERROR: no fragment shader found… sorry, I’m gonna crash now.\n"), !c.frag) << c.source;
        EXPECT_FALSE(Linked(shader));
        // Still usable, if useless.
        shader->Bind();
        shader->Unbind();
        // A shader that failed is kept too: the same source gives the same object.
        EXPECT_EQ(Shader::Create(c.source), shader);
    }
}

TEST_F(ShaderTest, CompileAndLinkFailuresAreLoggedWithTheSource)
{
    // One mistake per stage: a missing semicolon in the vertex shader and an undeclared name in
    // the fragment shader.
    char const *source =
        "[vert.glsl]\n#version 120\nvoid main() { gl_Position = vec4(0.0) }\n"
        "[frag.glsl]\n#version 120\nvoid main() { gl_FragColor = undefined_name; }\n";
    LogCapture log;
    Shader *shader = Shader::Create(source);
    std::vector<std::string> lines = log.Lines();
    // Guards the indexing below. The order is fixed: vertex error and its source, fragment error
    // and its source, then the link error. Compiler wording differs between drivers, so those
    // lines are matched by prefix.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0].rfind("ERROR: failed to compile vertex shader: ", 0), 0u) << lines[0];
    EXPECT_GT(lines[0].size(), strlen("ERROR: failed to compile vertex shader: "));
    // The source's own lines are escaped inside the one log line.
    EXPECT_EQ(lines[1], "ERROR: shader source:\\n\\n#version 120\\nvoid main() { gl_Position = vec4(0.0) }\n");
    EXPECT_EQ(lines[2].rfind("ERROR: failed to compile fragment shader: ", 0), 0u) << lines[2];
    // Two real newlines end this line: the source's own last one, left unescaped, and the log's.
    // The vertex section has none of its own, as it stops before the newline ahead of
    // "[frag.glsl]".
    EXPECT_EQ(lines[3], "ERROR: shader source:\\n\\n#version 120\\nvoid main() { gl_FragColor = undefined_name; }\n\n");
    EXPECT_EQ(lines[4].rfind("ERROR: failed to link program: ", 0), 0u) << lines[4];
    EXPECT_NE(shader, nullptr);
    EXPECT_EQ(Shader::Create(source), shader);

    // Both stages compile, but there is no main to link.
    log.Clear();
    // As the link failure must be the first line after the clear, neither stage may have logged a
    // compile error.
    Shader::Create("[vert.glsl]\n#version 120\nvoid f() {}\n"
                   "[frag.glsl]\n#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n");
    lines = log.Lines();
    ASSERT_GE(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("ERROR: failed to link program: ", 0), 0u) << lines[0];
}

TEST_F(ShaderTest, ACompileWarningIsADebugLine)
{
    LogCapture log;
    // With warn, an unsupported extension gives a warning and compilation goes on, so the compiler
    // has something to say about a valid shader.
    Shader::Create("[vert.glsl]\n#version 120\n#extension GL_QUB_nonexistent : warn\n"
                   "void main() { gl_Position = vec4(0.0); }\n"
                   "[frag.glsl]\n#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n");
    std::vector<std::string> lines = log.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("DEBUG: compile log for vertex shader: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("DEBUG: shader source:\\n\\n#version 120\\n#extension", 0), 0u) << lines[1];
    EXPECT_EQ(Errors(log), std::vector<std::string>{});
}

} // namespace

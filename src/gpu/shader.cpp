#include "gpu/shader.h"

#include "base/array.h"
#include "base/hash.h"
#include "gpu/gl.h"
#include "gpu/glfeatures.h"
#include "gpu/shadertext.h"
#include "log.h"

namespace qub
{

namespace
{

// In creation order. Shaders live to the end of the process, so the cache
// is never destroyed either.
Array<Shader *> &Cache()
{
    static Array<Shader *> *cache = new Array<Shader *>;
    return *cache;
}
int g_glsl_version = 0;

constexpr int kLogSize = 4096;
// Drivers write a few characters of "no errors" into some logs; only
// longer logs are worth a line.
constexpr int kQuietLog = 16;

char const *const kProbe130 = "#version 130\nvoid main() { gl_Position = vec4(0.0, 0.0, 0.0, 0.0); }";
char const *const kProbe120 = "#version 120\nvoid main() { gl_Position = vec4(0.0, 0.0, 0.0, 0.0); }";

// True when the driver compiled text without writing a word in the log.
bool CompilesQuietly(GLuint shader, char const *text)
{
    QUB_GL(ShaderSource, shader, 1, &text, nullptr);
    QUB_GL(CompileShader, shader);
    char log[kLogSize];
    GLsizei len = 0;
    QUB_GL(GetShaderInfoLog, shader, kLogSize, &len, log);
    return len == 0;
}

// What GL said about a compile or a link.
struct Outcome
{
    char m_log[kLogSize] = "";
    GLsizei m_len = 0;
    GLint m_status = GL_FALSE;
};

Outcome Compiled(GLuint shader)
{
    Outcome o;
    QUB_GL(GetShaderInfoLog, shader, kLogSize, &o.m_len, o.m_log);
    QUB_GL(GetShaderiv, shader, GL_COMPILE_STATUS, &o.m_status);
    return o;
}

Outcome Linked(GLuint program)
{
    Outcome o;
    QUB_GL(GetProgramInfoLog, program, kLogSize, &o.m_len, o.m_log);
    QUB_GL(GetProgramiv, program, GL_LINK_STATUS, &o.m_status);
    return o;
}

// "failed to compile vertex shader: ..." as an error, or a log worth
// reading as "compile log for vertex shader: ..." at debug level; a
// stage's source follows at the same level.
void Report(Outcome const &o, char const *step, char const *what, char const *source)
{
    if (o.m_status != GL_TRUE)
    {
        Log::Error("failed to %s %s: %s", step, what, o.m_log);
        if (source)
            Log::Error("shader source:\n%s\n", source);
    }
    else if (o.m_len > kQuietLog)
    {
        Log::Debug("%s log for %s: %s", step, what, o.m_log);
        if (source)
            Log::Debug("shader source:\n%s\n", source);
    }
}

GLuint CompileStage(GLenum type, char const *text)
{
    bool vertex = type == GL_VERTEX_SHADER;
    // Sized from the text: the rewriting may grow it.
    size_t size = ShaderText::PatchedSize(text);
    Array<char> patched;
    patched.Resize((int)size);
    Shader::Patch(patched.Data(), size, vertex ? text : nullptr, vertex ? nullptr : text);

    GLuint shader = QUB_GL(CreateShader, type);
    char const *src = patched.Data();
    QUB_GL(ShaderSource, shader, 1, &src, nullptr);
    QUB_GL(CompileShader, shader);
    Report(Compiled(shader), "compile", vertex ? "vertex shader" : "fragment shader", src);
    return shader;
}

} // namespace

Shader *Shader::Create(char const *source)
{
    ShaderText text(source);
    char const *vert = text.Find("vert.glsl");
    char const *frag = text.Find("frag.glsl");
    if (!vert)
        Log::Error("no vertex shader found… sorry, I’m gonna crash now.\n");
    if (!frag)
        Log::Error("no fragment shader found… sorry, I’m gonna crash now.\n");
    // A missing stage becomes an empty one: the shader then fails to compile
    // and link (and says so), is cached like any other and cannot draw.
    if (!vert)
        vert = "";
    if (!frag)
        frag = "";

    uint32_t vert_crc = Crc32(vert), frag_crc = Crc32(frag);
    for (Shader *s : Cache())
        if (s->m_vert_crc == vert_crc && s->m_frag_crc == frag_crc)
            return s;

    Shader *s = new Shader(vert, frag);
    Cache().Push(s);
    return s;
}

Shader::Shader(char const *vertex, char const *fragment)
{
    m_vert_crc = Crc32(vertex);
    m_vert = CompileStage(GL_VERTEX_SHADER, vertex);
    m_frag_crc = Crc32(fragment);
    m_frag = CompileStage(GL_FRAGMENT_SHADER, fragment);

    m_program = QUB_GL(CreateProgram);
    QUB_GL(AttachShader, m_program, m_vert);
    QUB_GL(AttachShader, m_program, m_frag);
    QUB_GL(LinkProgram, m_program);
    Report(Linked(m_program), "link", "program", nullptr);

    QUB_GL(ValidateProgram, m_program);
    GLint status = GL_FALSE;
    QUB_GL(GetProgramiv, m_program, GL_VALIDATE_STATUS, &status);
    if (status != GL_TRUE)
        Log::Error("failed to validate program");

    GLint count = 0, maxlen = 0;
    QUB_GL(GetProgramiv, m_program, GL_ACTIVE_ATTRIBUTES, &count);
    QUB_GL(GetProgramiv, m_program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &maxlen);
    if (count <= 0 || maxlen <= 0)
        return;

    Array<char> name;
    name.Resize(maxlen + 1);
    for (GLint i = 0; i < count; ++i)
    {
        GLsizei namelen = 0;
        GLint size = 0;
        GLenum type = 0;
        name[0] = '\0';
        QUB_GL(GetActiveAttrib, m_program, (GLuint)i, maxlen, &namelen, &size, &type, name.Data());

        int usage = 0, index = 0;
        if (!ShaderText::ParseAttribute(name.Data(), &usage, &index))
        {
            Log::Error("unable to parse attribute semantic from name: %s", name.Data());
            continue;
        }

        GLint location = QUB_GL(GetAttribLocation, m_program, name.Data());
        m_attribs.Set(ShaderAttrib((VertexUsage)usage, index).Key(), location);
    }
}

ShaderAttrib Shader::GetAttribLocation(VertexUsage usage, int index) const
{
    ShaderAttrib key(usage, index);
    if (int32_t const *location = m_attribs.Find(key.Key()))
        return ShaderAttrib(usage, index, (uint32_t)*location);
    Log::Error("queried attribute is unavailable for this shader");
    return ShaderAttrib(usage, index, (uint32_t)-1);
}

ShaderUniform Shader::GetUniformLocation(char const *name) const
{
    ShaderUniform uni;
    uni.m_location = QUB_GL(GetUniformLocation, m_program, name);
    return uni;
}

void Shader::Bind() const { QUB_GL(UseProgram, m_program); }

void Shader::Unbind() const { QUB_GL(UseProgram, 0); }

void Shader::SetUniform(ShaderUniform const &uni, int value) { QUB_GL(Uniform1i, uni.m_location, value); }

void Shader::SetUniform(ShaderUniform const &uni, float value) { QUB_GL(Uniform1f, uni.m_location, value); }

void Shader::SetUniform(ShaderUniform const &uni, vec2 const &value)
{
    QUB_GL(Uniform2fv, uni.m_location, 1, &value.x);
}

void Shader::SetUniform(ShaderUniform const &uni, mat4 const &value)
{
    QUB_GL(UniformMatrix4fv, uni.m_location, 1, GL_FALSE, value.Data());
}

int Shader::GetGlslVersion()
{
    if (g_glsl_version)
        return g_glsl_version;
    // GLSL ES has one version, and its compilers warn about other lines.
    if (Gl::GetFeatures().m_glsles)
        return g_glsl_version = 100;
    // The log, not the status, decides: a driver that accepts the probe
    // with a warning does not really speak that version.
    GLuint shader = QUB_GL(CreateShader, GL_VERTEX_SHADER);
    if (CompilesQuietly(shader, kProbe130))
        g_glsl_version = 130;
    else if (CompilesQuietly(shader, kProbe120))
        g_glsl_version = 120;
    else
        g_glsl_version = 110;
    QUB_GL(DeleteShader, shader);
    return g_glsl_version;
}

void Shader::Patch(char *destination, size_t size, char const *vertex, char const *fragment)
{
    int version = GetGlslVersion();
    ShaderText::Patch(destination, size, vertex ? vertex : fragment, vertex != nullptr, version);
}

} // namespace qub

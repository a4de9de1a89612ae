/*
 * Stands in for a GL driver through a table with one generated function per GL entry point. Each
 * call is appended to a list with its arguments as numbers, may raise an error armed beforehand,
 * and is then answered by the Answer overload for its function, if there is one. Shader sources
 * are kept so that linking can scan them for declarations, and the later attribute and uniform
 * queries read the lists made there. Everything lives in one process-wide state without a lock,
 * which the Recorder functions read and adjust.
 */
#include "gpu/glrecorder.h"

#include <cstring>
#include <type_traits>
#include <utility>

namespace qub::Gl
{

namespace
{

// A shader or a program: they share one numbering, as in GL.
struct Object
{
    bool m_program = false;
    GLenum m_type = 0; // a shader's stage
    String m_source;   // a shader's text
    Array<GLuint> m_attached;
    Array<String> m_attribs, m_uniforms; // a linked program's
};

struct State
{
    Array<RecordedCall> m_calls;
    Array<Object> m_objects; // name n at n - 1
    // The last names handed out. They only go up, so a deleted name is not given again.
    GLuint m_buffers = 0, m_textures = 0;
    bool m_integer_attribs = true;
    GLint m_max_texture_size = 16384;
    GLenum m_error = GL_NO_ERROR;
    // FunctionCount, which is no function, means that no failure is armed.
    Function m_fails = FunctionCount;
    GLenum m_fails_with = GL_NO_ERROR;
};

State &Rec()
{
    // Never destroyed: GL calls may come from static teardown.
    static State *state = new State;
    return *state;
}

// Null for name 0 and for names not handed out, which callers must check. The pointer leads into
// the array, so do not keep it while NewObject adds to it.
Object *Find(GLuint name)
{
    Array<Object> &objects = Rec().m_objects;
    return name >= 1 && (int)name <= objects.Count() ? &objects[(int)name - 1] : nullptr;
}

GLuint NewObject(bool program, GLenum type)
{
    Object o;
    o.m_program = program;
    o.m_type = type;
    Rec().m_objects.Push(o);
    // The count after the push is the name: the first object is 1, and 0 stays free to mean none.
    return (GLuint)Rec().m_objects.Count();
}

// A newline is not a space here, which keeps the skipping of leading blanks within one line.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }
bool IsWordChar(char c) { return c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The names declared by lines that begin with one of the keywords, as in
// "attribute vec3 in_Position;" or "uniform float u_time[4];": the last
// word before the semicolon (or the bracket).
void Declared(char const *text, char const *keyword, char const *other, Array<String> &names)
{
    for (char const *line = text; line && *line;)
    {
        char const *end = strchr(line, '\n');
        char const *p = line;
        while (IsSpace(*p))
            ++p;
        for (char const *k : {keyword, other})
        {
            size_t n = k ? strlen(k) : 0;
            // A blank must follow the keyword, so "in" does not match "int" or "inout". A null
            // second keyword has length 0 and is skipped.
            if (!n || strncmp(p, k, n) || !IsSpace(p[n]))
                continue;
            char const *stop = p + n;
            while (*stop && *stop != ';' && *stop != '[' && *stop != '\n')
                ++stop;
            // For "uniform float u_time[4];" stop is at the bracket; last steps back over anything
            // that is not part of a word, then first walks back to the "u", leaving "u_time".
            char const *last = stop;
            while (last > p && !IsWordChar(last[-1]))
                --last;
            char const *first = last;
            while (first > p && IsWordChar(first[-1]))
                --first;
            // The stages of a program share one uniform list, so a uniform declared in both
            // shaders must be entered once or the count would be too high.
            bool known = false;
            for (String const &s : names)
                known |= s.Count() == (int)(last - first) && !strncmp(s.C(), first, (size_t)(last - first));
            if (last > first && !known)
                names.Push(String(first, (int)(last - first)));
        }
        line = end ? end + 1 : nullptr;
    }
}

// The position in the list serves as the location, and -1 means not found, as in GL.
int IndexOf(Array<String> const &names, char const *name)
{
    for (int i = 0; i < names.Count(); ++i)
        if (names[i] == name)
            return i;
    return -1;
}

// How each argument is kept.
template <typename T>
double AsNumber(T v)
{
    // Only the address is kept. What it points to must be copied by an Answer if a reader is to
    // see it later.
    if constexpr (std::is_pointer_v<T>)
        return (double)(uintptr_t)v;
    else if constexpr (std::is_null_pointer_v<T>)
        return 0.0;
    else
        return (double)v;
}

// Turns the function's number into a type, so that overload resolution picks the right Answer at
// compile time.
template <Function f>
using Tag = std::integral_constant<Function, f>;

// The answers: what the calls that give something back give. A function
// without one records its arguments and returns nothing (or 0).

void Answer(Tag<GenBuffers>, RecordedCall &c, GLsizei n, GLuint *names)
{
    // The names go both to the caller and into the record: after four buffers, a call for three
    // gives 5, 6 and 7.
    for (GLsizei i = 0; i < n; ++i)
        c.m_names.Push(names[i] = ++Rec().m_buffers);
}

void Answer(Tag<GenTextures>, RecordedCall &c, GLsizei n, GLuint *names)
{
    for (GLsizei i = 0; i < n; ++i)
        c.m_names.Push(names[i] = ++Rec().m_textures);
}

void Answer(Tag<DeleteBuffers>, RecordedCall &c, GLsizei n, GLuint const *names)
{
    for (GLsizei i = 0; i < n; ++i)
        c.m_names.Push(names[i]);
}

void Answer(Tag<DeleteTextures>, RecordedCall &c, GLsizei n, GLuint const *names)
{
    for (GLsizei i = 0; i < n; ++i)
        c.m_names.Push(names[i]);
}

GLuint Answer(Tag<CreateShader>, RecordedCall &, GLenum type) { return NewObject(false, type); }

GLuint Answer(Tag<CreateProgram>, RecordedCall &) { return NewObject(true, 0); }

void Answer(Tag<ShaderSource>, RecordedCall &c, GLuint shader, GLsizei count, GLchar const *const *strings,
            GLint const *lengths)
{
    String text;
    // Without a lengths array, or with a negative entry in it, the string runs to its terminating
    // zero.
    for (GLsizei i = 0; i < count; ++i)
        text += lengths && lengths[i] >= 0 ? String(strings[i], lengths[i]) : String(strings[i]);
    c.m_text = text;
    if (Object *o = Find(shader))
        o->m_source = text;
}

void Answer(Tag<AttachShader>, RecordedCall &, GLuint program, GLuint shader)
{
    if (Object *p = Find(program))
        p->m_attached.Push(shader);
}

void Answer(Tag<LinkProgram>, RecordedCall &, GLuint program)
{
    Object *p = Find(program);
    if (!p)
        return;
    // Linking again starts from empty lists, so they reflect the shaders and sources attached at
    // this moment.
    p->m_attribs.Clear();
    p->m_uniforms.Clear();
    for (GLuint name : p->m_attached)
        if (Object const *s = Find(name))
        {
            // Only the vertex stage supplies attributes: "in" in a fragment shader names a value
            // passed between stages.
            if (s->m_type == GL_VERTEX_SHADER)
                Declared(s->m_source.C(), "attribute", "in", p->m_attribs);
            Declared(s->m_source.C(), "uniform", nullptr, p->m_uniforms);
        }
}

void EmptyLog(GLsizei size, GLsizei *length, GLchar *log)
{
    if (length)
        *length = 0;
    if (log && size > 0)
        log[0] = '\0';
}

void Answer(Tag<GetShaderInfoLog>, RecordedCall &, GLuint, GLsizei size, GLsizei *length, GLchar *log)
{
    EmptyLog(size, length, log);
}

void Answer(Tag<GetProgramInfoLog>, RecordedCall &, GLuint, GLsizei size, GLsizei *length, GLchar *log)
{
    EmptyLog(size, length, log);
}

void Answer(Tag<GetShaderiv>, RecordedCall &, GLuint shader, GLenum what, GLint *out)
{
    // Compilation succeeds even for an unknown name; the object matters only for the shader type.
    Object const *s = Find(shader);
    *out = what == GL_COMPILE_STATUS ? GL_TRUE : what == GL_SHADER_TYPE && s ? (GLint)s->m_type : 0;
}

void Answer(Tag<GetProgramiv>, RecordedCall &, GLuint program, GLenum what, GLint *out)
{
    Object const *p = Find(program);
    int longest = 0;
    if (p)
        for (String const &a : p->m_attribs)
            longest = a.Count() > longest ? a.Count() : longest;
    switch (what)
    {
    case GL_LINK_STATUS:
    case GL_VALIDATE_STATUS:
        *out = GL_TRUE;
        break;
    case GL_ACTIVE_ATTRIBUTES:
        *out = p ? p->m_attribs.Count() : 0;
        break;
    // The length includes the terminating zero: a longest name of 11 characters gives 12, and no
    // attributes give 0.
    case GL_ACTIVE_ATTRIBUTE_MAX_LENGTH:
        *out = longest ? longest + 1 : 0;
        break;
    case GL_ACTIVE_UNIFORMS:
        *out = p ? p->m_uniforms.Count() : 0;
        break;
    default:
        *out = 0;
        break;
    }
}

void Answer(Tag<GetActiveAttrib>, RecordedCall &, GLuint program, GLuint index, GLsizei size, GLsizei *length,
            GLint *count, GLenum *type, GLchar *name)
{
    Object const *p = Find(program);
    if (!p || (int)index >= p->m_attribs.Count() || size <= 0)
    {
        EmptyLog(size, length, name);
        return;
    }
    String const &a = p->m_attribs[(int)index];
    // Leaves room for the terminating zero: a buffer of 4 receives "pos" from "position", and
    // length reports 3.
    GLsizei n = a.Count() < size - 1 ? a.Count() : size - 1;
    memcpy(name, a.C(), (size_t)n);
    name[n] = '\0';
    if (length)
        *length = n;
    *count = 1;
    *type = GL_FLOAT;
}

GLint Answer(Tag<GetAttribLocation>, RecordedCall &c, GLuint program, GLchar const *name)
{
    c.m_text = name;
    Object const *p = Find(program);
    return p ? IndexOf(p->m_attribs, name) : -1;
}

GLint Answer(Tag<GetUniformLocation>, RecordedCall &c, GLuint program, GLchar const *name)
{
    c.m_text = name;
    Object const *p = Find(program);
    return p ? IndexOf(p->m_uniforms, name) : -1;
}

void Answer(Tag<ReadPixels>, RecordedCall &, GLint, GLint, GLsizei w, GLsizei h, GLenum format, GLenum type,
            void *pixels)
{
    // Other formats and types leave the caller's memory untouched, since the size computed here
    // holds only for four bytes per pixel.
    if (format == GL_RGBA && type == GL_UNSIGNED_BYTE && w > 0 && h > 0)
        memset(pixels, 0, (size_t)w * (size_t)h * 4);
}

void Answer(Tag<GetIntegerv>, RecordedCall &, GLenum what, GLint *out)
{
    *out = what == GL_MAX_TEXTURE_SIZE ? Rec().m_max_texture_size : 0;
}

// One error, given once, as GL gives each error once.
GLenum Answer(Tag<GetError>, RecordedCall &)
{
    GLenum e = Rec().m_error;
    Rec().m_error = GL_NO_ERROR;
    return e;
}

// One stand-in per function: record, then answer.
template <Function f, typename Signature>
struct StandIn;

// Takes GL's signature apart, so that Call has exactly the type its table slot needs.
template <Function f, typename R, typename... Args>
struct StandIn<f, R(Args...)>
{
    static_assert(sizeof...(Args) <= RecordedCall::kMaxArgs);

    static R Call(Args... args)
    {
        Array<RecordedCall> &calls = Rec().m_calls;
        // The record is added before answering because an Answer may write names or text into it.
        // No Answer may push to this list, or the reference could dangle.
        calls.Push(RecordedCall());
        RecordedCall &c = calls.Last();
        c.m_function = f;
        ((c.m_args[c.m_argc++] = AsNumber(args)), ...);
        // An armed failure fires once and only sets the pending error; the call is still recorded
        // and answered as usual.
        if (Rec().m_fails == f)
        {
            Rec().m_error = Rec().m_fails_with;
            Rec().m_fails = FunctionCount;
        }
        // Checks at compile time whether an Answer takes these arguments. An overload whose
        // parameters do not fit the GL signature is passed over silently, and the call then
        // returns R().
        if constexpr (requires { Answer(Tag<f>(), c, args...); })
            return Answer(Tag<f>(), c, args...);
        else
            return R();
    }
};

GLenum NoLoader() { return GLEW_OK; }

// Only the integer attribute entry point can be made absent; the rest are reported as present.
bool RecorderProvides(Function f) { return f != VertexAttribIPointer || Rec().m_integer_attribs; }

constexpr Table kRecorder = {
    NoLoader,
    RecorderProvides,
#define QUB_GL_STAND_IN(name) &StandIn<name, FunctionType<decltype(gl##name)>>::Call,
    QUB_GL_FUNCTIONS(QUB_GL_STAND_IN)
#undef QUB_GL_STAND_IN
};

} // namespace

Table const &RecorderTable() { return kRecorder; }

// A reference to the live list, which grows with further calls and is emptied by ClearCalls.
Array<RecordedCall> const &Recorder::Calls() { return Rec().m_calls; }

// Forgets the calls only: objects, name counters, settings and pending errors stay.
void Recorder::ClearCalls() { Rec().m_calls.Clear(); }

void Recorder::SetIntegerAttribs(bool present) { Rec().m_integer_attribs = present; }

void Recorder::SetMaxTextureSize(int texels) { Rec().m_max_texture_size = texels; }

// Pending at once, without waiting for a call, and replaces an error not yet fetched.
void Recorder::SetNextError(GLenum error) { Rec().m_error = error; }

// Holds one function at a time, so arming another replaces the first. The error becomes pending
// when f is next called.
void Recorder::SetErrorOn(Function f, GLenum error)
{
    Rec().m_fails = f;
    Rec().m_fails_with = error;
}

} // namespace qub::Gl

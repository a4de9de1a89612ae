// The engine's one door to OpenGL. Every GL call the engine makes goes
// through QUB_GL, which checks that it is not made on the game thread (no
// context is current there; such a call is a programming error and stops
// the program), counts it, adds it to the frame's statistics and makes it
// through the table of the backend in use:
//
//   Driver    the real GL functions (GLEW's entry points), the default;
//   Recorder  no GL and no context: each call is recorded and answered as
//             a driver that accepts everything would (gpu/glrecorder.h).
//             The unit tests draw on it.
//
// Not a GL loader: the Renderer initialises GLEW, through Init below.
// Asking whether the driver has an entry point (Provides) is not a call.
//
// Threads: QUB_GL only on the main thread. Use, the counters and the frame
// statistics on the main thread.
#pragma once

#include <GL/glew.h>

#include <type_traits>

namespace qub::Gl
{

// Every GL function the engine calls, without its "gl" prefix.
#define QUB_GL_FUNCTIONS(X)                                                              \
    X(Viewport) X(Scissor) X(ClearColor) X(ClearDepth) X(AlphaFunc) X(Enable) X(Disable) \
    X(BlendFunc) X(DepthFunc) X(DepthMask) X(CullFace) X(FrontFace) X(PolygonMode)      \
    X(Hint) X(Clear)                                                                     \
    X(CreateShader) X(ShaderSource) X(CompileShader) X(GetShaderInfoLog) X(GetShaderiv) \
    X(DeleteShader) X(CreateProgram) X(AttachShader) X(LinkProgram)                      \
    X(GetProgramInfoLog) X(GetProgramiv) X(ValidateProgram) X(GetActiveAttrib)           \
    X(GetAttribLocation) X(GetUniformLocation) X(UseProgram)                             \
    X(Uniform1i) X(Uniform1f) X(Uniform2fv) X(UniformMatrix4fv)                          \
    X(GenBuffers) X(BindBuffer) X(BufferData) X(DeleteBuffers)                          \
    X(GenTextures) X(BindTexture) X(TexParameteri) X(TexImage2D) X(DeleteTextures)       \
    X(EnableVertexAttribArray) X(DisableVertexAttribArray) X(VertexAttribPointer)        \
    X(VertexAttribIPointer) X(DrawArrays) X(DrawElements)                               \
    X(ReadBuffer) X(ReadPixels) X(PixelStorei) X(Finish) X(GetIntegerv) X(GetError)

enum Function
{
#define QUB_GL_ENUM(name) name,
    QUB_GL_FUNCTIONS(QUB_GL_ENUM)
#undef QUB_GL_ENUM
    FunctionCount
};

// The function type of a GL entry point: glViewport is a function, glGenBuffers
// one of GLEW's pointers.
template <typename T>
using FunctionType = std::remove_pointer_t<std::decay_t<T>>;

// What a backend is: one pointer per function, with GL's own signature, and
// the two things that are not calls.
struct Table
{
    // glewInit, or what stands for it: GLEW_OK when the entry points exist.
    GLenum (*Init)();
    // Whether the driver has that entry point (GLEW leaves those of a later
    // GL version null).
    bool (*Provides)(Function f);
#define QUB_GL_SLOT(name) FunctionType<decltype(gl##name)> *name;
    QUB_GL_FUNCTIONS(QUB_GL_SLOT)
#undef QUB_GL_SLOT
};

enum class Backend
{
    Driver,
    Recorder,
};

// The one place the table is chosen. Before a context exists (or instead of
// one) a program or test binary may pick the recorder; the Renderer must
// then be created after the choice.
void Use(Backend backend);
Backend InUse();

// The table in use; QUB_GL reads it.
extern Table const *g_table;

inline GLenum Init() { return g_table->Init(); }
inline bool Provides(Function f) { return g_table->Provides(f); }

// Stops the program when called on the game thread; otherwise counts the
// call. names: how many object names a Gen or Delete call makes or takes.
void Note(Function f, int names = 1);

// "glViewport" for Viewport.
char const *Name(Function f);
// Calls per function since the last ResetCounts (tests).
int Count(Function f);
int TotalCount();
void ResetCounts();

// What the GL door saw in one frame. Video::BeginDraw starts a new record at
// the beginning of each draw pass, so after a draw pass Frame() holds what
// it did; a reader that wants its own periods calls NewFrame itself.
struct FrameStats
{
    int m_calls = 0;            // every GL call
    int m_draws = 0;            // glDrawArrays and glDrawElements
    int m_buffers_created = 0;  // names, not calls: glGenBuffers
    int m_buffers_deleted = 0;  // glDeleteBuffers
    int m_textures_created = 0; // glGenTextures
    int m_textures_deleted = 0; // glDeleteTextures
    int m_shaders_created = 0;  // glCreateShader (the GLSL probe's too)
    int m_programs_created = 0; // glCreateProgram
    // Renderer setters that changed a cached state (the cache's misses;
    // those given the value in force are not counted).
    int m_state_changes = 0;
};

FrameStats const &Frame();
// Starts a new record and gives back the one it closed.
FrameStats NewFrame();
// Called by the Renderer's setters when the value changes.
void NoteStateChange();

// Work held back from the GL (gpu/lazyframe.h): while set, it is played
// (and cleared) before any call that is not a pure query of shader or
// program objects, and before any change of the Renderer's cached state,
// so that every call lands on the GL state it would have met. Null when
// nothing is held, which is all the cost there is then.
using PendingFn = void (*)();
extern PendingFn g_pending;
inline void SetPending(PendingFn fn) { g_pending = fn; }
// Plays what is held, if anything; it is cleared first.
void PlayPending();

// The calls through the door that are not pure queries, since the start
// of the process; never reset (counters above are the tests').
extern unsigned long long g_serial;
inline unsigned long long Serial() { return g_serial; }

// Answers about shader and program objects only: they neither read nor
// change what a held frame would draw.
constexpr bool IsQuery(Function f)
{
    return f == GetShaderInfoLog || f == GetShaderiv || f == GetProgramInfoLog || f == GetProgramiv ||
           f == GetActiveAttrib || f == GetAttribLocation || f == GetUniformLocation;
}

template <typename T, typename... Rest>
T FirstOf(T first, Rest...)
{
    return first;
}

// QUB_GL's body: note, play held work, then call through the table.
template <Function f, typename F, typename... Args>
inline decltype(auto) Invoke(F *Table::*slot, Args... args)
{
    // Noted first: the thread check stops a call on the game thread before
    // it touches anything.
    if constexpr (f == GenBuffers || f == DeleteBuffers || f == GenTextures || f == DeleteTextures)
        Note(f, (int)FirstOf(args...));
    else
        Note(f);
    if constexpr (!IsQuery(f))
    {
        if (g_pending) [[unlikely]]
            PlayPending();
        ++g_serial;
    }
    return (g_table->*slot)(args...);
}

} // namespace qub::Gl

// QUB_GL(Viewport, 0, 0, w, h) calls glViewport(0, 0, w, h) (or the
// recorder's stand-in) and yields its result.
#define QUB_GL(name, ...) ::qub::Gl::Invoke<::qub::Gl::name>(&::qub::Gl::Table::name __VA_OPT__(, ) __VA_ARGS__)

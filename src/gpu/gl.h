// The engine's one door to OpenGL. Every GL call the engine makes goes
// through QUB_GL, which checks that it is not made on the game thread (no
// context is current there; such a call is a programming error and stops
// the program) and counts it, so tests and frame statistics can see how many
// calls really reached the driver.
//
// Not a GL loader: GLEW is initialised by the Renderer. Reading a GLEW entry
// point to see whether the driver provides it is not a call.
//
// Threads: QUB_GL only on the main thread. The counters are plain ints read
// and reset on the main thread.
#pragma once

#include <GL/glew.h>

namespace qub::Gl
{

// Every GL function the engine calls, without its "gl" prefix.
#define QUB_GL_FUNCTIONS(X)                                                              \
    X(Viewport) X(Scissor) X(ClearColor) X(ClearDepth) X(AlphaFunc) X(Enable) X(Disable)            \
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
    X(VertexAttribIPointer) X(DrawArrays)                                                \
    X(ReadBuffer) X(ReadPixels) X(PixelStorei) X(Finish)

enum Function
{
#define QUB_GL_ENUM(name) name,
    QUB_GL_FUNCTIONS(QUB_GL_ENUM)
#undef QUB_GL_ENUM
    FunctionCount
};

// Stops the program when called on the game thread; otherwise counts.
void Note(Function f);

// "glViewport" for Viewport.
char const *Name(Function f);
int Count(Function f);
int TotalCount();
void ResetCounts();

} // namespace qub::Gl

// QUB_GL(Viewport, 0, 0, w, h) calls glViewport(0, 0, w, h) and yields its
// result.
#define QUB_GL(name, ...) (::qub::Gl::Note(::qub::Gl::name), gl##name(__VA_ARGS__))

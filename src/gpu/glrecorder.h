// The GL door's recording backend (Gl::Use(Gl::Backend::Recorder)): no GL
// and no context. Each call through QUB_GL is recorded, in order, and
// answered as a driver that accepts everything would:
//
//   - glGenBuffers, glGenTextures, glCreateShader and glCreateProgram give
//     fresh names from 1 up (shaders and programs share one numbering);
//   - compiling, linking and validating succeed with empty logs, so the
//     GLSL probe finds version 1.30 and sources reach the "compiler"
//     unchanged;
//   - a linked program's active attributes are its vertex stage's
//     "attribute" and "in" declarations, at locations 0, 1, ... in their
//     order; its uniforms are the "uniform" declarations of both stages,
//     numbered alike; any other name is at -1;
//   - glReadPixels of RGBA bytes gives transparent black;
//   - every entry point is there, glVertexAttribIPointer included, unless a
//     test pretends otherwise (SetIntegerAttribs);
//   - GL_MAX_TEXTURE_SIZE is 16384 and glGetError finds no error, unless a
//     test sets them (SetMaxTextureSize; SetNextError for an error already
//     raised, SetErrorOn for one the next call of a function raises).
//
// GLEW is not initialised: Gl::Init answers GLEW_OK.
//
// Threads: main thread only, like every GL call.
#pragma once

#include <cstdint>

#include "base/array.h"
#include "base/string.h"
#include "gpu/gl.h"

namespace qub::Gl
{

struct RecordedCall
{
    static constexpr int kMaxArgs = 9;

    Function m_function = FunctionCount;
    int m_argc = 0;
    // The arguments in order: numbers as given, pointers as their address.
    double m_args[kMaxArgs] = {};
    // The names a Gen call made or a Delete call took.
    Array<uint32_t> m_names;
    // glShaderSource's strings, joined; the name glGetAttribLocation or
    // glGetUniformLocation looked for.
    String m_text;

    int64_t Int(int i) const { return (int64_t)m_args[i]; }
};

class Recorder
{
public:
    // Every call since the last ClearCalls.
    static Array<RecordedCall> const &Calls();
    // Forgets the calls. The objects made so far stay, as they would in a
    // context that lives on: shaders are cached for the whole process.
    static void ClearCalls();

    // Whether glVertexAttribIPointer (GL 3.0) is there; true unless set.
    static void SetIntegerAttribs(bool present);
    // GL_MAX_TEXTURE_SIZE; 16384 unless set.
    static void SetMaxTextureSize(int texels);
    // What the next glGetError reports (once); none unless set.
    static void SetNextError(GLenum error);
    // The next call of f raises `error`, which glGetError then reports
    // (once), as a driver that refused that call would.
    static void SetErrorOn(Function f, GLenum error);
};

// The backend itself, for Gl::Use.
Table const &RecorderTable();

} // namespace qub::Gl

// OpenGL ES 2 without its extensions' formats: WebGL 1 (the browser, through
// Emscripten), and what a phone's GL would take too. The 32-bit quad
// indices need OES_element_index_uint, which every browser we target has and
// Emscripten turns on when it makes the context.
#include "gpu/glfeatures.h"

#include <GL/glew.h>

namespace qub::Gl
{

Features const &GetFeatures()
{
    static constexpr Features kWebGl = {
        .m_alphatest = false,
        .m_polygonmode = false,
        .m_hints = false,
        .m_texture2denable = false,
        .m_integerattributes = false,
        .m_glsles = true,
        .m_sizedtextures = false,
        .m_npotrepeat = false,
        .m_quads = false,
    };
    return kWebGl;
}

} // namespace qub::Gl

// Entry points WebGL 1 does not have, which the GL door's driver table
// still names. The features above keep the engine from calling the first
// three; a frame capture's read-buffer choice is the back buffer anyway,
// the only one WebGL reads.
extern "C" {
void glAlphaFunc(GLenum, GLclampf) {}
void glPolygonMode(GLenum, GLenum) {}
void glVertexAttribIPointer(GLuint, GLint, GLenum, GLsizei, void const *) {}
void glReadBuffer(GLenum) {}
}

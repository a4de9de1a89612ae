// What of OpenGL the engine may use on this platform, beyond the core it
// always uses (shaders, buffers, textures, blending, depth and culling).
// Desktop GL 2.1 and later has all of it; OpenGL ES 2 / WebGL 1 has none of
// the fixed-function pieces, and its shaders are GLSL ES. The renderer, the
// scene and the vertex declarations ask here instead of testing the
// platform; the file of the platform's GL answers (glfeatures_desktop.cpp,
// glfeatures_gles2.cpp).
//
// Threads: a constant record, readable from any thread.
#pragma once

namespace qub::Gl
{

struct Features
{
    // glAlphaFunc and GL_ALPHA_TEST.
    bool m_alphatest;
    // glPolygonMode.
    bool m_polygonmode;
    // glHint.
    bool m_hints;
    // glEnable / glDisable of GL_TEXTURE_2D (fixed-function texturing).
    bool m_texture2denable;
    // glVertexAttribIPointer, when the driver has the entry point.
    bool m_integerattributes;
    // Shaders are GLSL ES ("#version 100") rather than desktop GLSL.
    bool m_glsles;
    // Sized internal formats (GL_RGBA8, GL_R8) and packed pixel types, BGRA
    // uploads included. Without them (WebGL 1) textures take the unsized
    // formats, one-channel ones are luminance, and BGRA pixels are swapped
    // to RGBA before the upload.
    bool m_sizedtextures;
    // Textures of any size may repeat. Without (WebGL 1), a texture whose
    // sides are not powers of two samples black unless it clamps to its
    // edges.
    bool m_npotrepeat;
    // GL_QUADS, of the compatibility profile. Without (OpenGL ES, WebGL),
    // quads are drawn as indexed triangles.
    bool m_quads;
};

Features const &GetFeatures();

} // namespace qub::Gl

// Sectioned shader sources the shader tests share, on the recorder and on
// real drivers.
#pragma once

namespace qub::test
{

// Written for 1.30, as the engine's own sources are; an HLSL section the
// engine ignores.
inline char const *const kTilesShader =
    "[vert.glsl]\n"
    "#version 130\n"
    "in vec3 in_Position;\n"
    "in vec2 in_TexCoord;\n"
    "out vec2 pass_TexCoord;\n"
    "uniform mat4 u_matrix;\n"
    "void main()\n"
    "{\n"
    "    pass_TexCoord = in_TexCoord;\n"
    "    gl_Position = u_matrix * vec4(in_Position, 1.0);\n"
    "}\n"
    "[frag.glsl]\n"
    "#version 130\n"
    "in vec2 pass_TexCoord;\n"
    "uniform float u_gain;\n"
    "uniform vec2 u_offset;\n"
    "uniform int u_mode;\n"
    "void main()\n"
    "{\n"
    "    gl_FragColor = vec4(pass_TexCoord + u_offset, u_gain, float(u_mode));\n"
    "}\n"
    "[vert.hlsl]\n"
    "void main(float4 in_Position : POSITION) {}\n";

} // namespace qub::test

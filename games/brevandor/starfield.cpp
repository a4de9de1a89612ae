#include "starfield.h"

using namespace qub;

namespace
{

// Clip space is cut into 160 by 120 cells, and floor gives every fragment of a cell the same hash
// input. With odds of 0.998 about one cell in 500 is a star; the two cells above it are tinted
// dimmer as its trail. Adding time to y makes the stars fall, at 50, 100 and 150 cells per second.
// The mod keeps the hash input bounded, so the slowest layer repeats after 2048 / 50, about 41
// seconds.
char const *const kStarfieldSource =
    "[vert.glsl]\n"
    "#version 120\n"
    "uniform float u_time;\n"
    "attribute vec2 in_Position;\n"
    "varying vec2 pass_pos;\n"
    "void main(void)\n"
    "{\n"
    "    pass_pos.xy = in_Position;\n"
    "    gl_Position = vec4(in_Position, 0.0, 1.0);\n"
    "}\n"
    "[frag.glsl]\n"
    "#version 120\n"
    "#if defined GL_ES\n"
    "precision highp float;\n"
    "#endif\n"
    "uniform float u_time;\n"
    "uniform vec2 u_camera;\n"
    "varying vec2 pass_pos;\n"
    "float rand(vec2 co)\n"
    "{\n"
    "    return fract(sin(dot(co.xy, vec2(.129898, .78233))) * 43758.5453);\n"
    "}\n"
    "vec2 pos_to_pixel(vec2 pos, float speed)\n"
    "{\n"
    "    vec2 screen = vec2(160.0, 120.0);\n"
    "    vec2 pixels = floor(screen * pos * 0.5 + vec2(0, u_time) * speed);\n"
    "    return mod(pixels, 2048.0);\n"
    "}\n"
    "vec4 pos_to_color(vec2 pos, float speed, float odds)\n"
    "{\n"
    "    vec2 pixels = pos_to_pixel(pos, speed);\n"
    "    if (rand(pixels) > odds)\n"
    "        return vec4(0.8, 0.8, 0.8, 1.0);\n"
    "    if (rand(pixels - vec2(0, 1)) > odds)\n"
    "        return vec4(0.4, 0.4, 0.7, 1.0);\n"
    "    if (rand(pixels - vec2(0, 2)) > odds)\n"
    "        return vec4(0.2, 0.2, 0.5, 1.0);\n"
    "    return vec4(0.0, 0.0, 0.0, 1.0);\n"
    "}\n"
    "void main(void)\n"
    "{\n"
    "    vec2 pos = pass_pos - u_camera;\n"
    "    vec4 color = pos_to_color(pos, 50.0, 0.998);\n"
    "    color = max(color, pos_to_color(pos + vec2(0.3), 100.0, 0.998));\n"
    "    color = max(color, pos_to_color(pos + vec2(0.7), 150.0, 0.998));\n"
    "    color.rgb *= 0.6;\n"
    "    gl_FragColor = color;\n"
    "}\n";

} // namespace

Starfield::Starfield(GameView const *game) : ScreenEffect(kStarfieldSource, game) {}

char const *Starfield::Source() { return kStarfieldSource; }

void Starfield::FindUniforms(Shader *shader) { m_uni_camera = shader->GetUniformLocation("u_camera"); }

void Starfield::Draw() { DrawQuad(m_uni_camera, CameraOffset()); }

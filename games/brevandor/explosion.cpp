#include "explosion.h"

#include <cmath>

#include "gpu/renderer.h"

using namespace qub;

namespace
{

// A particle moves out along its angle, and lights the fragments within a
// unit of it in x and in y, so within sqrt(2) of that ray: a fragment at
// distance r from the centre can only be lit by angles within
// asin(sqrt(2) / r) of its own. The loop skips the others (with a margin,
// 1.5 for sqrt(2)), which on a software renderer are most of the 33 far
// from the centre. Likewise no particle is slower than 30 units a second,
// so the middle of an older burst is dark and discarded at once (29.5 and
// 1.5 for the margin). The pixels are those of the loop without either.
char const *const kExplosionSource =
    "[vert.glsl]\n"
    "#version 120\n"
    "uniform float u_time;\n"
    "attribute vec2 in_Position;\n"
    "varying vec2 pass_pos;\n"
    "vec2 screen = vec2(320.0, 240.0);\n"
    "void main(void)\n"
    "{\n"
    "    pass_pos.xy = in_Position * screen / 2.0;\n"
    "    gl_Position = vec4(in_Position, 0.0, 1.0);\n"
    "}\n"
    "[frag.glsl]\n"
    "#version 120\n"
    "#if defined GL_ES\n"
    "precision highp float;\n"
    "#endif\n"
    "uniform float u_time;\n"
    "uniform vec2 u_center;\n"
    "varying vec2 pass_pos;\n"
    "vec2 screen = vec2(320.0, 240.0);\n"
    "float rand(vec2 co)\n"
    "{\n"
    "    return fract(sin(dot(co.xy, vec2(.129898, .78233))) * 43758.5453);\n"
    "}\n"
    "void main(void)\n"
    "{\n"
    "    float part_per_rad = 128.0; //500.0 / 6.28318530718;\n"
    "    vec2 pos = pass_pos - u_center;\n"
    "    float theta = atan(pos.y, pos.x);\n"
    "    float base_angle = floor(part_per_rad * theta) / part_per_rad;\n"
    "    float red = 0.0, green = 0.0, alpha = 0.0;\n"
    "    float r = length(pos);\n"
    "    if (r > 50.0)\n"
    "        discard;\n"
    "    if (r < 29.5 * u_time - 1.5)\n"
    "        discard;\n"
    "    float reach = 1.5 / max(r, 0.001);\n"
    "    float spread = reach >= 1.0 ? 4.0 : asin(reach);\n"
    "    float angle = base_angle - 16.0 / part_per_rad;\n"
    "    for (int i = -16; i <= 16; ++i)\n"
    "    {\n"
    "        if (abs(angle - theta) > spread)\n"
    "        {\n"
    "            angle += 1.0 / part_per_rad;\n"
    "            continue;\n"
    "        }\n"
    "        float speed = mix(30.0, 120.0, rand(vec2(angle, 0.0)));\n"
    "        float travel = speed * u_time;\n"
    "        vec2 real_pos = travel * vec2(cos(angle), sin(angle));\n"
    "        float dist = max(abs(pos.x - real_pos.x), abs(pos.y - real_pos.y));\n"
    "        if (dist <= 1.0)\n"
    "        {\n"
    "            float new_alpha = 1.0 / (1.0 + u_time * (2.0 + rand(vec2(angle, 1.0))));\n"
    "            if (new_alpha > alpha)\n"
    "            {\n"
    "                alpha = new_alpha;\n"
    "                red = mix(0.8, 1.0, rand(vec2(angle, 2.0)));\n"
    "                green = mix(0.5, 0.8, rand(vec2(angle, 3.0)));\n"
    "            }\n"
    "        }\n"
    "        angle += 1.0 / part_per_rad;\n"
    "    }\n"
    "    alpha = alpha > 0.5 ? 1.0 : 0.0;\n"
    "    gl_FragColor = vec4(red, green, 0.0, alpha);\n"
    "}\n";

constexpr float kVisibleSeconds = 0.5f;
// Play-field units around the centre beyond which the shader discards.
constexpr float kRadius = 50.0f;
// No particle is faster (mix(30, 120, hash) with the hash below 1), and a
// fragment lights only within a unit (in x and in y) of one: so nothing
// farther than 120 t + sqrt(2) from the centre lights at age t. Each is
// given a margin for the GPU's sines and roundings.
constexpr float kFastest = 121.0f; // units a second
constexpr float kReach = 2.0f;     // units

// How far from the centre the burst can light anything at `age` seconds.
float BurstRadius(float age) { return std::fmin(kRadius, kFastest * age + kReach); }

// The window pixels that can show a burst of `radius` at `center`
// (play-field units, -160..160 by -120..120 across the viewport), with a
// pixel to spare; empty when the burst is wholly off screen.
ibox2 BurstBox(ibox2 viewport, vec2 center, float radius)
{
    ivec2 size = viewport.B - viewport.A;
    float sx = size.x / 320.0f, sy = size.y / 240.0f;
    float cx = viewport.A.x + (center.x + 160.0f) * sx, cy = viewport.A.y + (center.y + 120.0f) * sy;
    auto clampx = [&](float v) { return (int)std::fmax(viewport.A.x, std::fmin(viewport.B.x, v)); };
    auto clampy = [&](float v) { return (int)std::fmax(viewport.A.y, std::fmin(viewport.B.y, v)); };
    ibox2 box(clampx(std::floor(cx - radius * sx) - 1), clampy(std::floor(cy - radius * sy) - 1),
              clampx(std::ceil(cx + radius * sx) + 1), clampy(std::ceil(cy + radius * sy) + 1));
    return box;
}

} // namespace

Explosion::Explosion(GameView const *game) : ScreenEffect(kExplosionSource, game) {}

void Explosion::FindUniforms(Shader *shader) { m_uni_center = shader->GetUniformLocation("u_center"); }

void Explosion::Draw()
{
    // From half a second on every fragment of the burst is transparent
    // (its opacity 1 / (1 + t (2 + hash)) is then at most 0.5, which the
    // shader rounds to 0), so the pass would change no pixel.
    if (m_time >= kVisibleSeconds)
        return;

    vec2 center = m_position.xy() - CameraOffset();

    // The shader discards everything farther than kRadius from the centre,
    // and a young burst lights less than that: shade only the square
    // around what can light instead of the whole viewport.
    ibox2 box = BurstBox(g_renderer->GetViewport(), center, BurstRadius(m_time));
    if (box.B.x <= box.A.x || box.B.y <= box.A.y)
        return;
    RenderContext ctx;
    ctx.SetScissor(box);
    DrawQuad(m_uni_center, center);
}

/*
 * Vector lengths, matrix products, inversion and the projection and view matrices. Inversion runs
 * through determinant, which sums the signed 3x3 minors that also fill the inverse. The projection
 * builders chain: screen_perspective calls perspective, which calls frustum, and lookat composes a
 * rotation with a translate. Results are built in locals and no mutable state is kept.
 */
#include "math/vector.h"

#include "base/assert.h"

namespace qub
{

// Constexpr constructors with constant arguments: these are set before dynamic initialisation, so
// static initialisers elsewhere may read them.
vec2 const vec2::one(1.0f), vec2::neg_one(-1.0f), vec2::zero(0.0f),
    vec2::axis_x(1, 0), vec2::axis_y(0, 1);
vec3 const vec3::one(1.0f), vec3::neg_one(-1.0f), vec3::zero(0.0f),
    vec3::axis_x(1, 0, 0), vec3::axis_y(0, 1, 0), vec3::axis_z(0, 0, 1);
vec4 const vec4::one(1.0f), vec4::neg_one(-1.0f), vec4::zero(0.0f),
    vec4::axis_x(1, 0, 0, 0), vec4::axis_y(0, 1, 0, 0), vec4::axis_z(0, 0, 1, 0),
    vec4::axis_w(0, 0, 0, 1);
quat const quat::identity(1, 0, 0, 0);
mat4 const mat4::identity(1.0f);

float length(vec2 const &v) { return std::sqrt(v.x * v.x + v.y * v.y); }
float length(vec3 const &v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
float length(vec4 const &v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w); }

vec3 normalize(vec3 const &v)
{
    float l = length(v);
    if (l == 0.0f)
        return v * 0.0f;
    return vec3(v.x / l, v.y / l, v.z / l);
}

vec3 cross(vec3 const &a, vec3 const &b)
{
    return vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

vec4 mat4::operator*(vec4 const &p) const
{
    vec4 r;
    for (int row = 0; row < 4; ++row)
        r[row] = v[0][row] * p.x + v[1][row] * p.y + v[2][row] * p.z + v[3][row] * p.w;
    return r;
}

// Column by column, so (A * B) * p applies B to p first, then A.
mat4 mat4::operator*(mat4 const &m) const
{
    mat4 r;
    for (int col = 0; col < 4; ++col)
        r[col] = *this * m[col];
    return r;
}

namespace
{

// Determinant of the 3x3 minor that leaves out column `col` and row `row`,
// taking the remaining ones in cyclic order from col + 1 and row + 1.
float Minor(mat4 const &m, int col, int row)
{
    // The mask wraps past 3: col 2 gives 3, 0, 1. That is a rotation of 0, 1, 3, an even
    // permutation, so Cofactor's sign needs no correction.
    int c0 = (col + 1) & 3, c1 = (col + 2) & 3, c2 = (col + 3) & 3;
    int r0 = (row + 1) & 3, r1 = (row + 2) & 3, r2 = (row + 3) & 3;
    return m[c0][r0] * (m[c1][r1] * m[c2][r2] - m[c2][r1] * m[c1][r2])
         - m[c1][r0] * (m[c0][r1] * m[c2][r2] - m[c2][r1] * m[c0][r2])
         + m[c2][r0] * (m[c0][r1] * m[c1][r2] - m[c1][r1] * m[c0][r2]);
}

float Cofactor(mat4 const &m, int col, int row)
{
    float f = Minor(m, col, row);
    return ((col + row) & 1) ? -f : f;
}

} // namespace

float determinant(mat4 const &m)
{
    float d = 0.0f;
    for (int col = 0; col < 4; ++col)
        d += m[col][0] * Cofactor(m, col, 0);
    return d;
}

bool inverse(mat4 const &m, mat4 &dst)
{
    float d = determinant(m);
    if (d == 0.0f)
        return false;
    float k = 1.0f / d;
    mat4 ret; // dst may be m
    // Cofactor takes the indices swapped, because the inverse uses the transposed cofactors. For a
    // translation by x = 5, ret[3][0] is the cofactor of column 0, row 3: -5.
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row)
            ret[col][row] = Cofactor(m, row, col) * k;
    dst = ret;
    return true;
}

mat4 inverse(mat4 const &m)
{
    // The starting value is what a singular m returns.
    mat4 ret = m;
    inverse(m, ret);
    return ret;
}

mat4 mat4::translate(float x, float y, float z)
{
    mat4 ret(1.0f);
    // Column 3 is scaled by p.w, so points (w = 1) move and directions (w = 0) do not.
    ret[3] = vec4(x, y, z, 1.0f);
    return ret;
}

mat4 mat4::translate(vec3 v) { return translate(v.x, v.y, v.z); }

namespace
{

// 1 / (b - a), or 0 for equal planes.
float InvRange(float a, float b) { return b == a ? 0.0f : 1.0f / (b - a); }

} // namespace

mat4 mat4::ortho(float l, float r, float b, float t, float n, float f)
{
    // Equal planes zero that axis instead of dividing by zero. With l = 0 and r = 800, x = 800
    // maps to 2 - 1 = 1.
    float ix = InvRange(l, r), iy = InvRange(b, t), iz = InvRange(n, f);
    mat4 m(0.0f);
    m[0][0] = 2.0f * ix;
    m[1][1] = 2.0f * iy;
    m[2][2] = -2.0f * iz;
    m[3][0] = -(l + r) * ix;
    m[3][1] = -(b + t) * iy;
    m[3][2] = -(n + f) * iz;
    m[3][3] = 1.0f;
    return m;
}

mat4 mat4::frustum(float l, float r, float b, float t, float n, float f)
{
    float ix = InvRange(l, r), iy = InvRange(b, t), iz = InvRange(n, f);
    mat4 m(0.0f);
    m[0][0] = 2.0f * n * ix;
    m[1][1] = 2.0f * n * iy;
    m[2][0] = (l + r) * ix;
    m[2][1] = (b + t) * iy;
    m[2][2] = -(n + f) * iz;
    // Puts -z into clip w, so the later divide shrinks distant points; z = -n gives -n / n = -1.
    m[2][3] = -1.0f;
    m[3][2] = -2.0f * f * n * iz;
    return m;
}

mat4 mat4::perspective(float fov_y, float width, float height, float n, float f)
{
    // fov_y is the full angle in degrees, hence the half.
    float tan_y = std::tan(fov_y * F_PI * F_1_180 * 0.5f);
    float y = tan_y * n;
    float x = y * width / height;
    return frustum(-x, x, -y, y, n, f);
}

mat4 mat4::screen_perspective(float fov_y, float screen_size, float screen_ratio,
                              float n, float f)
{
    float tan_y = std::tan(fov_y * F_PI * F_1_180 * 0.5f);
    QUB_ASSERT(tan_y > 0.000001f);
    // With 90 degrees, size 800 and ratio 0.75, dist is 300; the clamps below keep both planes in
    // front of the eye.
    float dist = screen_size * screen_ratio * 0.5f / tan_y;
    float near = dist + n > 0.001f ? dist + n : 0.001f;
    float far = dist + f > 0.001f ? dist + f : 0.001f;
    return perspective(fov_y, screen_size, screen_size * screen_ratio, near, far)
         * translate(0.0f, 0.0f, -dist);
}

mat4 mat4::lookat(vec3 eye, vec3 target, vec3 up)
{
    // Points from target to eye, as the view looks down -z.
    vec3 fwd = normalize(eye - target);
    vec3 u = normalize(up);
    // An up parallel to fwd has no cross product, leaving side and up2 zero.
    vec3 side = normalize(cross(u, fwd));
    vec3 up2 = cross(fwd, side);

    mat4 r(1.0f);
    // The axes lie in the rows, which inverts the rotation; the translation by -eye applies first.
    r[0] = vec4(side.x, up2.x, fwd.x, 0.0f);
    r[1] = vec4(side.y, up2.y, fwd.y, 0.0f);
    r[2] = vec4(side.z, up2.z, fwd.z, 0.0f);
    return r * translate(-eye);
}

} // namespace qub

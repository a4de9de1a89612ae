// Fixed-size vectors, an integer rectangle, a quaternion slot and a 4x4
// matrix with OpenGL conventions: column vectors, column-major storage (a
// mat4 goes to a uniform without transposition), eye space looking down -z,
// projections mapping the depth range to clip depth -1..1.
// Plain value types; nothing allocates, nothing is shared between threads.
#pragma once

#include <cmath>

namespace qub
{

constexpr float F_PI = 3.1415927f;
constexpr float F_1_180 = 0.0055555557f; // degrees to radians, with F_PI

template <typename V>
struct VecOps
{
    friend V operator+(V a, V const &b) { return a += b; }
    friend V operator-(V a, V const &b) { return a -= b; }
    friend V operator*(V a, float s) { return a *= s; }
    friend V operator*(float s, V a) { return a *= s; }
    friend V operator/(V a, float s) { return a /= s; }
};

struct vec2 : VecOps<vec2>
{
    float x, y;

    constexpr vec2() : x(0), y(0) {}
    constexpr vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr explicit vec2(float s) : x(s), y(s) {}

    vec2 &operator+=(vec2 const &v) { x += v.x; y += v.y; return *this; }
    vec2 &operator-=(vec2 const &v) { x -= v.x; y -= v.y; return *this; }
    vec2 &operator*=(float s) { x *= s; y *= s; return *this; }
    vec2 &operator/=(float s) { x /= s; y /= s; return *this; }
    vec2 operator-() const { return vec2(-x, -y); }
    bool operator==(vec2 const &v) const { return x == v.x && y == v.y; }

    static vec2 const one, neg_one, zero, axis_x, axis_y;
};

struct vec3 : VecOps<vec3>
{
    float x, y, z;

    constexpr vec3() : x(0), y(0), z(0) {}
    constexpr vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    constexpr explicit vec3(float s) : x(s), y(s), z(s) {}
    constexpr vec3(vec2 v, float z_) : x(v.x), y(v.y), z(z_) {}

    vec3 &operator+=(vec3 const &v) { x += v.x; y += v.y; z += v.z; return *this; }
    vec3 &operator-=(vec3 const &v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    vec3 &operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    vec3 &operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    vec3 operator-() const { return vec3(-x, -y, -z); }
    bool operator==(vec3 const &v) const { return x == v.x && y == v.y && z == v.z; }
    vec2 xy() const { return vec2(x, y); }

    static vec3 const one, neg_one, zero, axis_x, axis_y, axis_z;
};

struct vec4 : VecOps<vec4>
{
    // Colours use x..w as red, green, blue, alpha from 0 to 1.
    float x, y, z, w;

    constexpr vec4() : x(0), y(0), z(0), w(0) {}
    constexpr vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr explicit vec4(float s) : x(s), y(s), z(s), w(s) {}
    constexpr vec4(vec3 v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}

    vec4 &operator+=(vec4 const &v) { x += v.x; y += v.y; z += v.z; w += v.w; return *this; }
    vec4 &operator-=(vec4 const &v) { x -= v.x; y -= v.y; z -= v.z; w -= v.w; return *this; }
    vec4 &operator*=(float s) { x *= s; y *= s; z *= s; w *= s; return *this; }
    vec4 &operator/=(float s) { x /= s; y /= s; z /= s; w /= s; return *this; }
    vec4 operator-() const { return vec4(-x, -y, -z, -w); }
    bool operator==(vec4 const &v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    float &operator[](int n) { return (&x)[n]; }
    float const &operator[](int n) const { return (&x)[n]; }
    vec3 xyz() const { return vec3(x, y, z); }

    static vec4 const one, neg_one, zero, axis_x, axis_y, axis_z, axis_w;
};

struct ivec2
{
    int x, y;

    constexpr ivec2() : x(0), y(0) {}
    constexpr ivec2(int x_, int y_) : x(x_), y(y_) {}

    ivec2 operator+(ivec2 const &v) const { return ivec2(x + v.x, y + v.y); }
    ivec2 operator-(ivec2 const &v) const { return ivec2(x - v.x, y - v.y); }
    ivec2 operator*(int s) const { return ivec2(x * s, y * s); }
    ivec2 operator/(int s) const { return ivec2(x / s, y / s); }
    bool operator==(ivec2 const &v) const { return x == v.x && y == v.y; }
};

// Integer rectangle from corner A to corner B; its size is B - A.
struct ibox2
{
    ivec2 A, B;

    constexpr ibox2() = default;
    constexpr ibox2(ivec2 a, ivec2 b) : A(a), B(b) {}
    constexpr ibox2(int ax, int ay, int bx, int by) : A(ax, ay), B(bx, by) {}
    ivec2 Size() const { return B - A; }
};

// Scalar part first.
struct quat
{
    float w, x, y, z;

    constexpr quat() : w(1), x(0), y(0), z(0) {}
    constexpr quat(float w_, float x_, float y_, float z_) : w(w_), x(x_), y(y_), z(z_) {}

    static quat const identity;
};

float length(vec2 const &v);
float length(vec3 const &v);
float length(vec4 const &v);
// The zero vector normalizes to the zero vector, not to NaN.
vec3 normalize(vec3 const &v);
vec3 cross(vec3 const &a, vec3 const &b);

// Four columns; element (col, row) is m[col][row].
struct mat4
{
    vec4 v[4];

    constexpr mat4() = default;
    constexpr mat4(vec4 c0, vec4 c1, vec4 c2, vec4 c3) : v{c0, c1, c2, c3} {}
    // A diagonal matrix.
    constexpr explicit mat4(float d)
      : v{vec4(d, 0, 0, 0), vec4(0, d, 0, 0), vec4(0, 0, d, 0), vec4(0, 0, 0, d)} {}

    vec4 &operator[](int col) { return v[col]; }
    vec4 const &operator[](int col) const { return v[col]; }

    float const *Data() const { return &v[0].x; }

    mat4 operator*(mat4 const &m) const;
    vec4 operator*(vec4 const &p) const;
    mat4 &operator*=(mat4 const &m) { return *this = *this * m; }

    static mat4 translate(float x, float y, float z);
    static mat4 translate(vec3 v);
    static mat4 ortho(float left, float right, float bottom, float top, float near, float far);
    static mat4 frustum(float left, float right, float bottom, float top, float near, float far);
    static mat4 perspective(float fov_y, float width, float height, float near, float far);
    // The eye moves back along +z until a screen_size x screen_size * ratio
    // rectangle at z = 0 fills the vertical field of view; near and far are
    // relative to that plane.
    static mat4 screen_perspective(float fov_y, float screen_size, float screen_ratio,
                                   float near, float far);
    static mat4 lookat(vec3 eye, vec3 target, vec3 up);

    static mat4 const identity;
};

static_assert(sizeof(mat4) == 16 * sizeof(float), "mat4 goes to GL as 16 floats");

float determinant(mat4 const &m);
// A singular matrix leaves dst unchanged and returns false. dst may be m.
bool inverse(mat4 const &m, mat4 &dst);
// Has no destination to leave alone: a singular m comes back unchanged.
mat4 inverse(mat4 const &m);

} // namespace qub

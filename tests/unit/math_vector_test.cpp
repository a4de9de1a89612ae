// Vectors and matrices: the OpenGL conventions, the projection builders and
// their corner rules (zero vector, equal planes, singular inverse, the
// field-of-view check).
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "assertline.h"
#include "math/vector.h"
#include "printers.h"

using qub::mat4;
using qub::vec2;
using qub::vec3;
using qub::vec4;

namespace
{

// Compares component by component with an absolute tolerance, so a caller with large numbers must
// pass a larger eps. An eps of 0 asks for equal values, and a NaN in got fails at whatever eps.
void ExpectNear(vec4 const &got, vec4 const &want, float eps = 1e-5f)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(got[i], want[i], eps) << "component " << i;
}

// Both sides get w = 0, so the fourth comparison holds by construction and x, y and z decide.
void ExpectNear(vec3 const &got, vec3 const &want, float eps = 1e-5f)
{
    ExpectNear(vec4(got, 0), vec4(want, 0), eps);
}

// Indexing a matrix gives a column, so a failure is reported as column (from the trace) and
// component, not as row first.
void ExpectNear(mat4 const &got, mat4 const &want, float eps = 1e-5f)
{
    for (int col = 0; col < 4; ++col)
    {
        SCOPED_TRACE(testing::Message() << "column " << col);
        ExpectNear(got[col], want[col], eps);
    }
}

// Catches infinities as well as NaN, the two results a division by zero would leave in a matrix.
bool AllFinite(mat4 const &m)
{
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m.Data()[i]))
            return false;
    return true;
}

// The perspective divide.
vec3 Project(mat4 const &m, vec3 p)
{
    // The point goes in with w = 1 so that translations apply. The divide has no guard: callers
    // pick points whose resulting w is not zero, which for a perspective matrix means off the
    // plane of the eye.
    vec4 c = m * vec4(p, 1.0f);
    return vec3(c.x / c.w, c.y / c.w, c.z / c.w);
}

// A general matrix with determinant -52.
mat4 const kGeneral(vec4(2, 0, 1, 3), vec4(1, 3, 0, -1), vec4(0, 2, 4, 1), vec4(5, 1, -2, 2));

} // namespace

TEST(VectorTest, ConstantsAndLayout)
{
    EXPECT_EQ(vec2::zero, vec2(0, 0));
    EXPECT_EQ(vec2::one, vec2(1, 1));
    EXPECT_EQ(vec3::zero, vec3(0, 0, 0));
    EXPECT_EQ(vec3::neg_one, vec3(-1, -1, -1));
    EXPECT_EQ(vec3::axis_y, vec3(0, 1, 0));
    EXPECT_EQ(vec3::axis_z, vec3(0, 0, 1));
    EXPECT_EQ(vec4::axis_w, vec4(0, 0, 0, 1));
    EXPECT_EQ(qub::quat::identity.w, 1.0f);
    EXPECT_EQ(qub::quat::identity.x, 0.0f);
    EXPECT_EQ(qub::F_PI, 3.1415927f);
    EXPECT_EQ(qub::F_1_180, 0.0055555557f);
    // The box is given by its two corners, so the size is (11 - 1, 7 - 2) = (10, 5).
    EXPECT_EQ(qub::ibox2(1, 2, 11, 7).Size(), qub::ivec2(10, 5));

    // Columns one after the other: a translation lies in floats 12..14.
    float const want[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1};
    // A byte comparison is stricter than ==: it pins the order of the floats in memory and would
    // also tell -0.0 from 0.0.
    EXPECT_EQ(memcmp(mat4::translate(4, 5, 6).Data(), want, sizeof(want)), 0);
    EXPECT_EQ(memcmp(mat4::translate(vec3(4, 5, 6)).Data(), want, sizeof(want)), 0);
    EXPECT_EQ(memcmp(mat4::identity.Data(), mat4::translate(0, 0, 0).Data(), sizeof(want)), 0);
}

TEST(VectorTest, VectorOperations)
{
    EXPECT_EQ(vec3(1, 2, 3) + vec3(10, 20, 30), vec3(11, 22, 33));
    EXPECT_EQ(vec2(5, 7) - vec2(1, 2), vec2(4, 5));
    EXPECT_EQ(vec4(1, 2, 3, 4) * 2.0f, vec4(2, 4, 6, 8));
    EXPECT_EQ(0.5f * vec3(2, 4, 6), vec3(1, 2, 3));
    EXPECT_EQ(vec2(3, 9) / 3.0f, vec2(1, 3));
    EXPECT_EQ(qub::length(vec2(3, 4)), 5.0f);
    EXPECT_EQ(qub::length(vec4(1, 1, 1, 1)), 2.0f);

    struct Case
    {
        vec3 v, want;
    };
    Case const cases[] = {
        {vec3(0, 0, 0), vec3(0, 0, 0)}, // released keys: no direction, no NaN
        {vec3(3, 0, 4), vec3(0.6f, 0, 0.8f)},
        {vec3(0, -2, 0), vec3(0, -1, 0)},
    };
    for (Case const &c : cases)
    {
        vec3 n = qub::normalize(c.v);
        // The length of the zero vector is 0, so a plain v / length would give 0 / 0 = NaN here.
        EXPECT_FALSE(std::isnan(n.x) || std::isnan(n.y) || std::isnan(n.z));
        ExpectNear(n, c.want);
    }

    EXPECT_EQ(qub::cross(vec3::axis_x, vec3::axis_y), vec3::axis_z);
    EXPECT_EQ(qub::cross(vec3::axis_y, vec3::axis_x), -vec3::axis_z);
    // By components: 2*6 - 3*5 = -3, 3*4 - 1*6 = 6, 1*5 - 2*4 = -3.
    EXPECT_EQ(qub::cross(vec3(1, 2, 3), vec3(4, 5, 6)), vec3(-3, 6, -3));
}

// For kGeneral * (1, 2, 3, 4) the x component is 1*2 + 2*1 + 3*0 + 4*5 = 24, taken from the first
// float of each column. Weighting rows instead would give other numbers, because kGeneral is not
// symmetric.
TEST(MatrixTest, ProductsFollowColumnVectors)
{
    // M * v sums the columns weighted by v.
    EXPECT_EQ(kGeneral * vec4(1, 2, 3, 4), vec4(24, 16, 5, 12));
    // With w = 1 the vector is a point and moves; with w = 0 on the next line it is a direction,
    // and the translation column is multiplied away.
    EXPECT_EQ(mat4::translate(1, 2, 3) * vec4(1, 1, 1, 1), vec4(2, 3, 4, 1));
    EXPECT_EQ(mat4::translate(1, 2, 3) * vec4(1, 1, 1, 0), vec4(1, 1, 1, 0));

    struct Case
    {
        mat4 a, b;
    };
    Case const cases[] = {
        {mat4::translate(1, 2, 3), kGeneral},
        {kGeneral, mat4::translate(-4, 0, 9)},
        {mat4::ortho(-160, 160, -120, 120, -100, 100), mat4::translate(10, 20, 0)},
        {mat4::perspective(60, 4, 3, 1, 100), mat4::lookat(vec3(3, 4, 5), vec3(0, 1, 0), vec3::axis_y)},
    };
    vec4 const points[] = {vec4(1, 2, 3, 1), vec4(-7, 0.5f, 2, 1), vec4(0, 1, 0, 0)};
    for (Case const &c : cases)
        for (vec4 const &p : points)
        {
            // (a * b) * p must equal a * (b * p), so the right-hand matrix acts first. The
            // tolerance grows with the length of the result, since float rounding error does too.
            vec4 want = c.a * (c.b * p);
            ExpectNear((c.a * c.b) * p, want, 1e-4f * (1 + qub::length(want)));
        }
    mat4 m = mat4::translate(1, 0, 0);
    // Translations commute, so (1, 2, 0) comes out whichever side *= multiplies on.
    m *= mat4::translate(0, 2, 0);
    EXPECT_EQ(m * vec4(0, 0, 0, 1), vec4(1, 2, 0, 1));
}

TEST(MatrixTest, DeterminantAndInverse)
{
    EXPECT_EQ(qub::determinant(mat4::identity), 1.0f);
    EXPECT_EQ(qub::determinant(mat4(vec4(2, 0, 0, 0), vec4(0, 3, 0, 0), vec4(0, 0, 4, 0), vec4(0, 0, 0, 5))), 120.0f);
    // Swapping the first two columns of the identity flips the sign of its determinant.
    EXPECT_EQ(qub::determinant(mat4(vec4::axis_y, vec4::axis_x, vec4::axis_z, vec4::axis_w)), -1.0f);
    EXPECT_EQ(qub::determinant(kGeneral), -52.0f);

    mat4 inv;
    ASSERT_TRUE(qub::inverse(mat4::translate(1, 2, 3), inv));
    ExpectNear(inv, mat4::translate(-1, -2, -3), 0);
    // The inverse is checked from both sides, here and on the next line, with the default
    // tolerance because dividing by -52 rounds.
    ExpectNear(qub::inverse(kGeneral) * kGeneral, mat4::identity);
    ExpectNear(kGeneral * qub::inverse(kGeneral), mat4::identity);

    mat4 same = kGeneral; // destination and source may be one matrix
    ASSERT_TRUE(qub::inverse(same, same));
    // Eps 0 demands the very result of the two-matrix call. An inverse that overwrote elements it
    // still had to read would differ here.
    ExpectNear(same, qub::inverse(kGeneral), 0);

    // Singular matrices write nothing.
    mat4 const singular[] = {
        mat4(0.0f),
        mat4(vec4(1, 2, 3, 4), vec4(0, 1, 0, 1), vec4(2, 0, 1, 0), vec4(1, 3, 3, 5)), // c3 = c0 + c1
    };
    for (mat4 const &s : singular)
    {
        // The destination starts with known contents, so a write made before the failure is
        // noticed shows up below.
        mat4 dst = kGeneral;
        EXPECT_EQ(qub::determinant(s), 0.0f);
        EXPECT_FALSE(qub::inverse(s, dst));
        ExpectNear(dst, kGeneral, 0);
        // The form that returns a matrix has no status to report; for a singular matrix it hands
        // back its argument.
        ExpectNear(qub::inverse(s), s, 0);
    }
}

TEST(MatrixTest, OrthoAndFrustum)
{
    mat4 o = mat4::ortho(-160, 160, -120, 120, -100, 100);
    ExpectNear(o * vec4(160, 120, 0, 1), vec4(1, 1, 0, 1));
    ExpectNear(o * vec4(-160, -120, 0, 1), vec4(-1, -1, 0, 1));
    ExpectNear(o * vec4(0, 0, 100, 1), vec4(0, 0, -1, 1)); // eye looks down -z
    EXPECT_EQ(o[3][3], 1.0f);

    // With near 1 and far 3 the depth terms are -(3 + 1) / (3 - 1) = -2 and -2*3*1 / (3 - 1) = -3.
    // The -1 in column 2 copies -z into w for the divide.
    mat4 f = mat4::frustum(-1, 1, -1, 1, 1, 3);
    mat4 want(0.0f);
    want[0][0] = 1;
    want[1][1] = 1;
    want[2][2] = -2;
    want[2][3] = -1;
    want[3][2] = -3;
    ExpectNear(f, want, 0);
    ExpectNear(Project(f, vec3(0, 0, -1)), vec3(0, 0, -1));
    // A corner of the far plane: clip z is -2 * -3 - 3 = 3 and w is 3, so depth comes out as 1.
    ExpectNear(Project(f, vec3(3, -3, -3)), vec3(1, -1, 1));
    ExpectNear(Project(mat4::frustum(0, 2, 1, 5, 1, 3), vec3(2, 5, -1)), vec3(1, 1, -1));

    // Equal planes give zero terms, never a division by zero.
    mat4 flat = mat4::ortho(0, 0, 0, 10, -1, 1);
    EXPECT_TRUE(AllFinite(flat));
    // The x range is empty, so its scale and offset are both 0, while y keeps its normal 2 / 10 =
    // 0.2.
    EXPECT_EQ(flat[0][0], 0.0f);
    EXPECT_EQ(flat[3][0], 0.0f);
    EXPECT_EQ(flat[1][1], 0.2f);
    mat4 const degenerate[] = {
        mat4::ortho(3, 3, 4, 4, 5, 5),
        mat4::frustum(3, 3, 4, 4, 5, 5),
        mat4::frustum(-1, 1, 2, 2, 1, 10),
    };
    for (mat4 const &m : degenerate)
        EXPECT_TRUE(AllFinite(m));
    EXPECT_EQ(degenerate[1][0][0], 0.0f);
    EXPECT_EQ(degenerate[1][3][2], 0.0f);
    // This term is a constant, not a quotient, so it stays -1 even when the planes coincide.
    EXPECT_EQ(degenerate[1][2][3], -1.0f);
}

TEST(MatrixTest, PerspectiveAndScreenPerspective)
{
    // Half of 90 degrees has tangent 1, so at near 1 the view reaches 1 up and 4/3 sideways. The
    // next line shows that width and height count only as a ratio.
    ExpectNear(mat4::perspective(90, 4, 3, 1, 10), mat4::frustum(-4.f / 3, 4.f / 3, -1, 1, 1, 10));
    ExpectNear(mat4::perspective(90, 400, 300, 1, 10), mat4::perspective(90, 4, 3, 1, 10));

    // dist = 1: near 1 - 0.5, far 1 + 10.
    mat4 sp = mat4::screen_perspective(90, 2, 1, -0.5f, 10);
    // At 90 degrees the eye stands half the 2-unit screen, that is 1, from the plane z = 0. The
    // translation moves the scene back by that distance before the projection.
    ExpectNear(sp, mat4::perspective(90, 2, 2, 0.5f, 11) * mat4::translate(0, 0, -1));
    ExpectNear(Project(sp, vec3(1, 1, 0)), vec3(1, 1, Project(sp, vec3(0, 0, 0)).z));
    ExpectNear(Project(sp, vec3(0, 0, 0.5f)), vec3(0, 0, -1));
    ExpectNear(Project(sp, vec3(0, 0, -10)), vec3(0, 0, 1), 1e-4f);

    // A 320 x 240 screen fills the view in both directions.
    mat4 wide = mat4::screen_perspective(60, 320, 0.75f, -100, 100);
    vec3 corner = Project(wide, vec3(160, 120, 0));
    EXPECT_NEAR(corner.x, 1, 1e-5f);
    EXPECT_NEAR(corner.y, 1, 1e-5f);

    // Planes that would fall behind the eye stop at 0.001.
    ExpectNear(mat4::screen_perspective(90, 2, 1, -5, 10),
               mat4::perspective(90, 2, 2, 0.001f, 11) * mat4::translate(0, 0, -1));
    // Near would be 1 - 5 = -4 and far 1 - 2 = -1. Both stop at 0.001, which leaves equal planes.
    ExpectNear(mat4::screen_perspective(90, 2, 1, -5, -2),
               mat4::perspective(90, 2, 2, 0.001f, 0.001f) * mat4::translate(0, 0, -1));
}

TEST(MatrixTest, LookAt)
{
    vec3 const eye(0, 50, 50);
    mat4 v = mat4::lookat(eye, vec3::zero, vec3::axis_y);
    ExpectNear(v * vec4(eye, 1), vec4(0, 0, 0, 1), 1e-4f);
    ExpectNear(v * vec4(0, 0, 0, 1), vec4(0, 0, -qub::length(eye), 1), 1e-4f);
    // (0, 1, -1) is perpendicular to the line of sight (0, -50, -50), and w = 0 keeps the eye's
    // position out of it.
    EXPECT_GT((v * vec4(0, 1, -1, 0)).y, 0.0f); // up stays up

    // Along the axes the result is exact enough to write down.
    ExpectNear(mat4::lookat(vec3(0, 0, 5), vec3::zero, vec3::axis_y), mat4::translate(0, 0, -5));
    mat4 side = mat4::lookat(vec3(5, 0, 0), vec3::zero, vec3(0, 2, 0)); // up need not be unit
    // From +x towards the origin, the viewer's right hand points along -z, so (0, 0, -1) lands at
    // x = 1, five units ahead.
    ExpectNear(Project(side, vec3(0, 0, -1)), vec3(1, 0, -5));
    // The result is y = 1 although the up vector has length 2: its length must not scale the view.
    ExpectNear(Project(side, vec3(0, 1, 0)), vec3(0, 1, -5));
    EXPECT_EQ(side[0][3], 0.0f);
    EXPECT_EQ(side[3][3], 1.0f);
}

TEST(MatrixDeathTest, ScreenPerspectiveNeedsAFieldOfView)
{
    // In this style the child process runs the test binary anew instead of carrying on from a bare
    // fork, which matters if other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern is built from the source file and the text of the asserted condition, so
    // rewording that condition means changing this line too.
    std::string const pattern = qub::test::AssertPattern("math/vector.cpp", "tan_y > 0.000001f");
    EXPECT_DEATH(mat4::screen_perspective(0, 320, 0.75f, -100, 100), pattern);
    EXPECT_DEATH(mat4::screen_perspective(-30, 320, 0.75f, -100, 100), pattern);
    // The tangent is positive here but around 1e-9, far below the limit, so a check for > 0 alone
    // would let it through.
    EXPECT_DEATH(mat4::screen_perspective(0.0000001f, 320, 0.75f, -100, 100), pattern);
}

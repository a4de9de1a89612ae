// Cameras without a renderer: the construction defaults, the position that
// follows the view, and the two ways of setting the projection.
#include <gtest/gtest.h>

#include <cmath>

#include "camera.h"
#include "printers.h"
#include "ticker.h"
#include "tickerdrain.h"

using namespace qub;

namespace
{

// Compares each component against an absolute tolerance, because the position is derived from a
// view matrix in float arithmetic and need not come out exact. A failure names the component that
// is off.
void ExpectNear(vec3 const &got, vec3 const &want, float eps = 1e-4f)
{
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

// Matrix overload with a tighter default tolerance. Passing 0 as eps asks for equal elements,
// which suits a matrix that should be stored without any arithmetic. The first index is the
// column, as the failure text says.
void ExpectNear(mat4 const &got, mat4 const &want, float eps = 1e-6f)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(got[c][r], want[c][r], eps) << "column " << c << " row " << r;
}

class CameraTest : public testing::Test
{
protected:
    // The tests create cameras with new and never delete them, so destroying them is the ticker's
    // work. Teardown fails if the drain does not succeed within its limit of 4.
    void SetUp() override { Ticker::ResetForTest(); }
    void TearDown() override { EXPECT_TRUE(test::DrainGameTicks(4)); }
};

TEST_F(CameraTest, WithoutARendererItCoversEightHundredBySixHundred)
{
    Camera *c = new Camera();
    EXPECT_STREQ(c->GetName(), "<camera>");
    EXPECT_EQ(c->GameGroup(), 0);
    EXPECT_EQ(c->DrawGroup(), 7);
    EXPECT_EQ(c->GetFov(), 45.0f);
    EXPECT_EQ(c->GetScreenSize(), 800.0f);
    EXPECT_EQ(c->GetScreenRatio(), 0.75f);
    EXPECT_EQ(c->GetNear(), -1000.0f);
    EXPECT_EQ(c->GetFar(), 1000.0f);
    // The height is not stored: it is size times ratio, so 800 * 0.75 gives the 600 passed here.
    ExpectNear(c->GetProjection(), mat4::perspective(45.0f, 800.0f, 600.0f, -1000.0f, 1000.0f));
    ExpectNear(c->GetView(), mat4::lookat(vec3(0, 50, 50), vec3::zero, vec3::axis_y));
    // The eye of the default view.
    ExpectNear(c->m_position, vec3(0, 50, 50));
}

TEST_F(CameraTest, ThePositionIsTheEyeOfTheView)
{
    Camera *c = new Camera();
    c->SetView(mat4::identity);
    ExpectNear(c->m_position, vec3(0, 0, 0));
    // The eye is the point that the view maps to the origin. A translation by (-1, -2, -3) takes
    // (1, 2, 3) there, so the signs flip.
    c->SetView(mat4::translate(-1, -2, -3));
    ExpectNear(c->m_position, vec3(1, 2, 3));
    c->SetView(mat4::lookat(vec3(4, 5, 6), vec3(4, 5, 0), vec3::axis_y));
    ExpectNear(c->m_position, vec3(4, 5, 6));

    // Views with no inverse are stored, and the camera stays where it was.
    mat4 zero(0.0f);
    // A zero matrix has determinant 0, so no eye can be computed from it.
    c->SetView(zero);
    ExpectNear(c->GetView(), zero);
    ExpectNear(c->m_position, vec3(4, 5, 6));
    // With the eye on the target there is no viewing direction. The position must stay at (4, 5,
    // 6) and not become (7, 7, 7).
    c->SetView(mat4::lookat(vec3(7, 7, 7), vec3(7, 7, 7), vec3::axis_y));
    ExpectNear(c->m_position, vec3(4, 5, 6));
}

TEST_F(CameraTest, ParametricProjections)
{
    Camera *c = new Camera();
    // The game's play field.
    c->SetProjection(0.0f, -100.0f, 100.0f, 320.0f, 0.75f);
    // The size is the full width: 320 gives -160..160, and 320 * 0.75 = 240 gives -120..120.
    ExpectNear(c->GetProjection(), mat4::ortho(-160, 160, -120, 120, -100, 100));
    EXPECT_EQ(c->GetFov(), 0.0f);
    EXPECT_EQ(c->GetScreenSize(), 320.0f);
    EXPECT_EQ(c->GetScreenRatio(), 0.75f);
    EXPECT_EQ(c->GetNear(), -100.0f);
    EXPECT_EQ(c->GetFar(), 100.0f);

    // 0.001 is still orthographic, so is a NaN; anything above is not.
    c->SetProjection(0.001f, -1.0f, 1.0f, 2.0f, 1.0f);
    ExpectNear(c->GetProjection(), mat4::ortho(-1, 1, -1, 1, -1, 1));
    // Every ordered comparison with a NaN is false, so "greater than 0.001" has to be the
    // condition that selects perspective. Testing for "at most 0.001" instead would send a NaN the
    // other way.
    c->SetProjection(std::nanf(""), -1.0f, 1.0f, 2.0f, 1.0f);
    ExpectNear(c->GetProjection(), mat4::ortho(-1, 1, -1, 1, -1, 1));
    c->SetProjection(60.0f, 1.0f, 100.0f, 640.0f, 0.75f);
    ExpectNear(c->GetProjection(), mat4::perspective(60.0f, 640.0f, 480.0f, 1.0f, 100.0f));
}

TEST_F(CameraTest, AMatrixProjectionLeavesTheParametersAlone)
{
    Camera *c = new Camera();
    mat4 game = mat4::ortho(-160, 160, -120, 120, -100, 100);
    c->SetProjection(game);
    ExpectNear(c->GetProjection(), game, 0.0f);
    // The getters still report the constructor's values, so after a matrix call they do not
    // describe the projection in use.
    EXPECT_EQ(c->GetFov(), 45.0f);
    EXPECT_EQ(c->GetScreenSize(), 800.0f);
    EXPECT_EQ(c->GetScreenRatio(), 0.75f);
    EXPECT_EQ(c->GetNear(), -1000.0f);
    EXPECT_EQ(c->GetFar(), 1000.0f);
    // A later parametric call rebuilds from its own arguments.
    c->SetProjection(0.0f, -1.0f, 1.0f, 2.0f, 1.0f);
    ExpectNear(c->GetProjection(), mat4::ortho(-1, 1, -1, 1, -1, 1));
}

} // namespace

// The two matrices the scene draws through: the view (world to eye) and
// the projection (eye to clip). The scene keeps a stack of cameras and uses
// the top one; whoever keeps a pointer to a camera holds a reference on it.
// A camera does no work in its ticks; other entities set it, the scene reads
// it. Its position is the eye, derived from the view.
//
// Threads: setters on the game thread (or at start-up); the scene reads the
// matrices on the main thread. The passes never overlap; nothing is locked.
#pragma once

#include "math/vector.h"
#include "worldentity.h"

namespace qub
{

class Camera : public WorldEntity
{
public:
    // A 45-degree perspective over the renderer's viewport (800 x 600 when
    // there is no renderer yet), looking from (0, 50, 50) at the origin.
    Camera();

    char const *GetName() override;

    // Also moves the position to the eye of view. A view with no inverse
    // keeps the previous position.
    void SetView(mat4 const &view);
    // Stored as given; the parametric fields keep their values.
    void SetProjection(mat4 const &projection);
    // fov in degrees; 0.001 or less (or NaN) gives an orthographic
    // projection of a screen_size x screen_size * screen_ratio rectangle.
    void SetProjection(float fov, float near_plane, float far_plane, float screen_size,
                       float screen_ratio);

    mat4 GetView() const { return m_view; }
    mat4 GetProjection() const { return m_projection; }
    float GetFov() const { return m_fov; }
    float GetScreenSize() const { return m_screen_size; }
    float GetScreenRatio() const { return m_screen_ratio; }
    float GetNear() const { return m_near; }
    float GetFar() const { return m_far; }

private:
    mat4 m_view;
    mat4 m_projection;
    float m_fov;
    float m_screen_size;
    float m_screen_ratio;
    float m_near;
    float m_far;
    vec2 m_scale;
    bool m_shifted;
};

} // namespace qub

/*
 * Builds the view and projection matrices and keeps the eye position in step with the view. The
 * constructor sets m_shifted and m_scale before it calls SetProjection, which reads both, and then
 * uses the same setters as other callers.
 */
#include "camera.h"

#include "gpu/renderer.h"

namespace qub
{

Camera::Camera()
{
    m_gamegroup = GAMEGROUP_BEFORE;
    m_drawgroup = DRAWGROUP_CAMERA;

    ivec2 size(800, 600);
    if (g_renderer)
        size = g_renderer->GetViewport().Size();

    m_fov = 45.0f;
    m_near = -1000.0f;
    m_far = 1000.0f;
    m_shifted = false;
    m_screen_size = (float)size.x;
    m_screen_ratio = (float)size.y / (float)size.x;
    m_scale = vec2(1.0f, 1.0f);

    SetProjection(m_fov, m_near, m_far, m_screen_size, m_screen_ratio);
    SetView(mat4::lookat(vec3(0.0f, 50.0f, 50.0f), vec3::zero, vec3::axis_y));
}

char const *Camera::GetName() { return "<camera>"; }

void Camera::SetView(mat4 const &view)
{
    m_view = view;
    mat4 inv;
    // The inverse view maps the eye-space origin into the world, and inv[3] is that point.
    if (inverse(view, inv))
        m_position = inv[3].xyz();
}

void Camera::SetProjection(mat4 const &projection) { m_projection = projection; }

void Camera::SetProjection(float fov, float near_plane, float far_plane, float screen_size,
                           float screen_ratio)
{
    m_fov = fov;
    m_near = near_plane;
    m_far = far_plane;
    m_screen_size = screen_size;
    m_screen_ratio = screen_ratio;

    mat4 p;
    if (fov > 0.001f)
    {
        // The first form takes the ratio itself, the second the height: 800 at a ratio of 0.75
        // gives 600.
        if (m_shifted)
            p = mat4::screen_perspective(fov, screen_size, screen_ratio, near_plane, far_plane);
        else
            p = mat4::perspective(fov, screen_size, screen_size * screen_ratio, near_plane, far_plane);
    }
    else
        p = mat4::ortho(-0.5f * screen_size, 0.5f * screen_size, -0.5f * screen_size * screen_ratio,
                        0.5f * screen_size * screen_ratio, near_plane, far_plane);

    mat4 s(1.0f);
    s[0][0] = m_scale.x;
    s[1][1] = m_scale.y;
    // Scaling after the projection stretches clip-space x and y and leaves z and w alone; the
    // constructor's (1, 1) changes nothing.
    m_projection = s * p;
}

} // namespace qub

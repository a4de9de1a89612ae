/*
 * Sizes the viewport to the surface and has the ticker's draw hook clear colour, depth and
 * stencil.
 */
#include "gpu/video.h"

#include <GL/gl.h>

#include "ticker.h"

namespace qub
{

namespace
{

void BeginDraw()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

} // namespace

void Video::Setup(ivec2 size)
{
    glViewport(0, 0, size.x, size.y);
    Ticker::SetDrawHooks(BeginDraw, nullptr);
}

} // namespace qub

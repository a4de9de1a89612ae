/*
 * Answers GetFeatures for desktop GL from one compile-time constant, so it needs no context and
 * does not depend on the driver.
 */
#include "gpu/glfeatures.h"

namespace qub::Gl
{

Features const &GetFeatures()
{
    static constexpr Features kDesktop = {
        .m_alphatest = true,
        .m_polygonmode = true,
        .m_hints = true,
        .m_texture2denable = true,
        .m_integerattributes = true,
        .m_glsles = false,
        .m_sizedtextures = true,
        .m_npotrepeat = true,
        .m_quads = true,
    };
    return kDesktop;
}

} // namespace qub::Gl

// How gtest shows engine values in failure messages. Header-only; include
// it in a test that compares Strings or math types.
#pragma once

#include <ostream>

#include "base/string.h"
#include "math/vector.h"

namespace qub
{

inline void PrintTo(String const &s, std::ostream *os) { *os << '"' << s.C() << '"'; }
inline void PrintTo(vec2 const &v, std::ostream *os) { *os << "(" << v.x << ", " << v.y << ")"; }
inline void PrintTo(vec3 const &v, std::ostream *os)
{
    *os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
inline void PrintTo(vec4 const &v, std::ostream *os)
{
    *os << "(" << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ")";
}
inline void PrintTo(ivec2 const &v, std::ostream *os) { *os << "(" << v.x << ", " << v.y << ")"; }

} // namespace qub

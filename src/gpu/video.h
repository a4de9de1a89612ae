// Video set-up, once, on the main thread right after the GL context exists.
#pragma once

#include "math/vector.h"

namespace qub
{

class Video
{
public:
    static void Setup(ivec2 size);
};

} // namespace qub

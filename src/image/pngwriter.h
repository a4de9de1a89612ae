// Writes RGBA pictures as PNG files with libpng: frames read back from GL
// (gpu/framecapture.h) for tests and screenshots, and pictures made on the
// CPU. The image layer owns files of pictures; the GL layer only reads
// pixels. Not meant for every frame: encoding takes milliseconds.
//
// Threads: any; each call is independent.
#pragma once

#include <cstdint>

#include "math/vector.h"

namespace qub
{

// `rgba`: size.x * size.y pixels of four bytes r, g, b, a, the top row
// first. Logs an Error line and returns false when the picture is empty or
// the file cannot be written.
bool WritePng(char const *path, uint8_t const *rgba, ivec2 size);

} // namespace qub

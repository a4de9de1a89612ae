// Frames written as binary PPM (P6), the plainest format a driver script
// can compare without any library.
#pragma once

#include <cstdint>

namespace qub::peers
{

// rgb: three bytes a pixel, rows from the top. False, with a line on
// standard error, when the file cannot be written.
bool WritePpm(char const *path, int width, int height, uint8_t const *rgb);

} // namespace qub::peers

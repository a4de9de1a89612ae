// The sprite sheet every peer program draws: 160 x 40 pixels, four frames
// of 40 x 40 side by side, made in memory so that no program depends on
// an art file. Each frame is a shaded disc with a soft rim (alpha falls
// from 255 to 0 over six pixels, so blending shows) and a white spot whose
// place tells the frame and the orientation apart. Alpha is either 0 or at
// least 8: every library then draws the same pixels, whether or not it
// discards the faintest texels as the scene does.
#pragma once

#include <cstdint>
#include <vector>

namespace qub::peers
{

constexpr int kSheetWidth = 160;  // pixels
constexpr int kSheetHeight = 40;  // pixels
constexpr int kSpriteSize = 40;   // pixels, both sides
constexpr int kSheetFrames = 4;

// RGBA, four bytes a pixel, rows from the top; the same bytes every call.
std::vector<uint8_t> MakeSheet();

} // namespace qub::peers

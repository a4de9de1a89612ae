/*
 * Computes the sheet pixel by pixel from a distance to the disc's centre, a diagonal shade and a
 * small spot, with no state kept between calls. The frames share the same shape and shading and
 * differ in base colour and spot position.
 */
#include "sheet.h"

#include <cmath>

namespace qub::peers
{

std::vector<uint8_t> MakeSheet()
{
    static uint8_t const kBase[kSheetFrames][3] = {{230, 70, 50}, {60, 200, 90}, {70, 110, 240}, {240, 210, 60}};
    // The spot's centre in each frame: right, top, left, bottom.
    static int const kSpot[kSheetFrames][2] = {{29, 20}, {20, 11}, {11, 20}, {20, 29}};

    std::vector<uint8_t> px((size_t)kSheetWidth * kSheetHeight * 4);
    for (int f = 0; f < kSheetFrames; ++f)
        for (int y = 0; y < kSpriteSize; ++y)
            for (int x = 0; x < kSpriteSize; ++x)
            {
                float dx = (float)x + 0.5f - 20.0f, dy = (float)y + 0.5f - 20.0f;
                // Opaque up to 13 pixels from the centre and transparent from 19; at 16 the rim is
                // 0.5 and alpha 128.
                float rim = (19.0f - std::sqrt(dx * dx + dy * dy)) / 6.0f;
                rim = rim < 0.0f ? 0.0f : rim > 1.0f ? 1.0f : rim;
                int alpha = (int)(rim * 255.0f + 0.5f);
                if (alpha < 8)
                    alpha = 0;

                // Lit from the top left.
                int shade = 320 - 4 * (x + y);
                int rgb[3];
                for (int c = 0; c < 3; ++c)
                {
                    // A shade of 256 leaves the colour as it is. Nearer the top left it brightens,
                    // so the clamp is needed: 240 * 280 / 256 is 262.
                    int v = kBase[f][c] * shade / 256;
                    rgb[c] = v > 255 ? 255 : v;
                }
                int sx = x - kSpot[f][0], sy = y - kSpot[f][1];
                if (sx * sx + sy * sy <= 12)
                    rgb[0] = rgb[1] = rgb[2] = 255;

                uint8_t *p = px.data() + ((size_t)y * kSheetWidth + (size_t)(f * kSpriteSize + x)) * 4;
                // Fully transparent pixels get black, so no hidden colour is left in them.
                for (int c = 0; c < 3; ++c)
                    p[c] = alpha ? (uint8_t)rgb[c] : 0;
                p[3] = (uint8_t)alpha;
            }
    return px;
}

} // namespace qub::peers

// Reading the game's window as a player would: where its lines of text and
// its ship are in pixels, and what counts as text, a star or a sprite.
#pragma once

#include <cstdint>

#include "xcapture.h"

namespace qub::test
{

// World units (origin at the centre, y up, 2 pixels a unit) to pixels.
inline int Px(float x) { return (int)((x + 160.0f) * 2.0f); }
inline int Py(float y) { return (int)((120.0f - y) * 2.0f); }

struct Box
{
    int x0, y0, x1, y1; // pixels, exclusive ends
};

// The text of a line centred at world height y, n characters of 8 units.
inline Box TextLine(float y, int n) { return {Px(-4.0f * n), Py(y + 8.0f), Px(4.0f * n), Py(y)}; }

template <typename F>
int CountIf(tools::Shot const &s, Box b, F f)
{
    int n = 0;
    for (int y = b.y0; y < b.y1; ++y)
        for (int x = b.x0; x < b.x1; ++x)
            n += f(s.At(x, y)) ? 1 : 0;
    return n;
}

inline bool White(uint32_t c) { return c == 0xFFFFFF; }
// Stars are dimmed to at most 60 %; sprites are brighter.
inline bool Bright(uint32_t c)
{
    int r = c >> 16, g = (c >> 8) & 255, b = c & 255;
    return r > 160 || g > 160 || b > 160;
}
inline bool Star(uint32_t c) { return c && !Bright(c); }

// "GAME OVER" with "press fire" under it.
inline bool GameOverShown(tools::Shot const &s)
{
    return CountIf(s, TextLine(0.0f, 9), White) > 100 && CountIf(s, TextLine(-70.0f, 10), White) > 60;
}

// Below the score lines, where only the play (or the title text) shows.
inline Box const kField{0, 60, 640, 480};
inline Box const kShipRows{0, Py(-85.0f), 640, Py(-107.0f)};

// Mean x of the bright pixels in the ship's rows; -1 without any.
inline double ShipX(tools::Shot const &s)
{
    double sum = 0;
    int n = 0;
    for (int y = kShipRows.y0; y < kShipRows.y1; ++y)
        for (int x = 0; x < 640; ++x)
            if (Bright(s.At(x, y)))
            {
                sum += x;
                ++n;
            }
    return n > 20 ? sum / n : -1.0;
}

} // namespace qub::test

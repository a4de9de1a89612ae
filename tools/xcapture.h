// Reads what an X11 window shows, as a player would see it, for the
// end-to-end tests and the headless session. Test and tool code only; the
// engine never uses it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qub::tools
{

struct Shot
{
    int width = 0, height = 0;
    std::vector<uint8_t> rgba; // top row first

    // Colour at (x, y) from the top left, 0xRRGGBB.
    uint32_t At(int x, int y) const;
};

// Finds the first top-level window whose name equals `name` on the display
// of $DISPLAY; 0 when there is none.
unsigned long FindWindow(std::string const &name);
// The window's visible contents (the root window for 0).
bool Capture(unsigned long window, Shot &shot);
bool SavePng(Shot const &shot, std::string const &path);

} // namespace qub::tools

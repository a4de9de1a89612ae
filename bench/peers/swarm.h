// The sprites' positions and their motion, the same in every peer program:
// N sprites at integer positions (top-left corner, y downwards, in window
// pixels), each moving by a whole number of pixels a frame and bouncing
// off the window's edges, so that all programs place every sprite on the
// same pixels. The start comes from a fixed-seed LCG.
#pragma once

#include <cstddef>
#include <vector>

namespace qub::peers
{

constexpr int kWindowWidth = 640;  // pixels
constexpr int kWindowHeight = 480; // pixels

class Swarm
{
public:
    explicit Swarm(int count);

    // One frame of motion.
    void Move();

    int Count() const { return (int)m_x.size(); }
    // Frames moved so far.
    int Steps() const { return m_steps; }
    int X(int i) const { return m_x[(size_t)i]; }
    int Y(int i) const { return m_y[(size_t)i]; }
    // Which of the sheet's frames sprite i shows now: neighbours differ,
    // and every sprite moves on to its next frame every eight steps.
    int Frame(int i) const;

private:
    std::vector<int> m_x, m_y, m_vx, m_vy;
    int m_steps = 0;
};

} // namespace qub::peers

// What every peer program shares around its frame loop: the command line,
//
//   <program> N FRAMES [--warmup W] [--dump file.ppm] [--flat] [--depth]
//
// (N sprites; W untimed frames, 10 by default, then FRAMES timed ones;
// --dump reads back one more frame, drawn after the timed ones and not
// timed, into a binary PPM; --flat and --depth only where the program
// offers them), and
// the one result line it prints to standard output:
//
//   program=sfml_sprites n=1000 frames=200 median_ms=9.812 p90_ms=10.540 depth_bits=0 video="x11"
//   renderer="..."
//
// (one line), video naming the window system the program drew through.
//
// A frame is timed from the start of its motion to the return of the
// buffer swap (vsync off): everything a game loop pays for it.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace qub::peers
{

struct RunArgs
{
    int m_count = 0;
    int m_frames = 0;
    int m_warmup = 10;
    std::string m_dump; // empty: no dump
    bool m_flat = false;
    // A window with the depth buffer the scene's window asks for (16 bits),
    // for a peer that draws no depth itself: what the buffer alone costs.
    bool m_depth = false;

    // Warm-up, timed frames and the dumped one.
    int TotalFrames() const { return m_warmup + m_frames + (m_dump.empty() ? 0 : 1); }
    // 1-based frame k: timed, or the dumped one after them.
    bool Timed(int k) const { return k > m_warmup && k <= m_warmup + m_frames; }
    bool Dumped(int k) const { return !m_dump.empty() && k == TotalFrames(); }
};

// The options beyond the common ones that a program takes.
enum Takes : unsigned
{
    kTakesNone = 0,
    kTakesFlat = 1,
    kTakesDepth = 2,
};

// False, with a usage line on standard error, for a command line that does
// not parse; --flat and --depth are refused unless the program takes them.
bool ParseArgs(int argc, char **argv, unsigned takes, RunArgs *out);

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b);

// The result line. depth_bits: of the window's depth buffer as created.
void PrintResult(char const *program, RunArgs const &args, std::vector<double> frame_ms, int depth_bits,
                 char const *video, char const *renderer);

} // namespace qub::peers

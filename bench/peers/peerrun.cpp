/*
 * Turns the command line of a drawing benchmark into a RunArgs and prints its frame times as one
 * line of key=value fields. ParseArgs fills the struct, and PrintResult reads the count and the
 * flags back from it.
 */
#include "peerrun.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qub::peers
{

namespace
{

// Writes *out only on success. The upper limit keeps the cast to int in range and also refuses the
// LONG_MAX that strtol returns on overflow.
bool PositiveInt(char const *s, int *out)
{
    char *end = nullptr;
    long v = strtol(s, &end, 10);
    if (!*s || *end || v < 1 || v > 10000000)
        return false;
    *out = (int)v;
    return true;
}

// The value at fraction q of the sorted times, nearest rank.
double Rank(std::vector<double> const &sorted, double q)
{
    if (sorted.empty())
        return 0.0;
    // Ten times at q = 0.9 give 8.1 + 0.5, so index 8; at q = 0.5 they give index 5, the upper of
    // the middle two.
    size_t i = (size_t)(q * (double)(sorted.size() - 1) + 0.5);
    return sorted[std::min(i, sorted.size() - 1)];
}

} // namespace

// Options not given keep the caller's values, and a refused line may leave *out partly filled.
bool ParseArgs(int argc, char **argv, unsigned takes, RunArgs *out)
{
    int positional = 0;
    bool ok = true;
    for (int i = 1; i < argc && ok; ++i)
    {
        char const *a = argv[i];
        // As the last word, with no value after it, this falls through to the final else and is
        // refused.
        if (!strcmp(a, "--warmup") && i + 1 < argc)
            ok = PositiveInt(argv[++i], &out->m_warmup);
        else if (!strcmp(a, "--dump") && i + 1 < argc)
            out->m_dump = argv[++i];
        else if (!strcmp(a, "--flat") && (takes & kTakesFlat))
            out->m_flat = true;
        else if (!strcmp(a, "--depth") && (takes & kTakesDepth))
            out->m_depth = true;
        else if (a[0] != '-' && positional < 2)
            ok = PositiveInt(a, positional++ ? &out->m_frames : &out->m_count);
        else
            ok = false;
    }
    if (ok && positional == 2)
        return true;
    fprintf(stderr, "usage: %s N FRAMES [--warmup W] [--dump file.ppm]%s%s\n", argc ? argv[0] : "peer",
            (takes & kTakesFlat) ? " [--flat]" : "", (takes & kTakesDepth) ? " [--depth]" : "");
    return false;
}

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

void PrintResult(char const *program, RunArgs const &args, std::vector<double> frame_ms, int depth_bits,
                 char const *video, char const *renderer)
{
    std::sort(frame_ms.begin(), frame_ms.end());
    std::string name = program;
    if (args.m_flat)
        name += "_flat";
    if (args.m_depth)
        name += "_depth";
    // Quoted for the driver's shell-style split.
    auto quoted = [](char const *text) {
        // Drops quotes and backslashes, which could end or alter the quoted field.
        std::string q = "\"";
        for (char const *c = text && *text ? text : "unknown"; *c; ++c)
            if (*c != '"' && *c != '\\')
                q += *c;
        return q + "\"";
    };
    printf("program=%s n=%d frames=%d median_ms=%.3f p90_ms=%.3f depth_bits=%d video=%s renderer=%s\n",
           name.c_str(), args.m_count, (int)frame_ms.size(), Rank(frame_ms, 0.5), Rank(frame_ms, 0.9), depth_bits,
           quoted(video).c_str(), quoted(renderer).c_str());
    fflush(stdout);
}

} // namespace qub::peers

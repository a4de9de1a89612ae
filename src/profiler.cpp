/*
 * Times numbered sections with one timer each, filing measures in a ring indexed by frame and
 * refreshing mean and maximum on every Stop, so the getters only read stored values.
 */
#include "profiler.h"

#include "base/assert.h"
#include "statics.h"

namespace qub
{

namespace
{

struct Section
{
    float history[Profiler::kHistory] = {};
    Timer timer;
    float mean = 0.0f;
    float max = 0.0f;
};

struct Sections
{
    Section section[Profiler::kSections];
};

Sections g_profiler QUB_STATIC_INIT(QUB_INIT_PROFILER);

Section &Get(int s)
{
    QUB_ASSERT(s >= 0 && s < Profiler::kSections);
    return g_profiler.section[s];
}

} // namespace

void Profiler::Start(int s) { Get(s).timer.Get(); }

void Profiler::Stop(int s, int frame)
{
    Section &sec = Get(s);
    sec.history[frame % kHistory] = sec.timer.Get();
    float sum = 0.0f, max = 0.0f;
    for (float f : sec.history)
    {
        sum += f;
        max = f > max ? f : max;
    }
    // 0.03125 is 1/32, tied to kHistory; unfilled slots count as zero, so eight measures of 4 give
    // a mean of 1.
    sec.mean = sum * 0.03125f;
    sec.max = max;
}

float Profiler::GetMean(int s) { return Get(s).mean; }
float Profiler::GetMax(int s) { return Get(s).max; }
float Profiler::GetHistory(int s, int slot) { return Get(s).history[slot % kHistory]; }

} // namespace qub

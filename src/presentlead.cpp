/*
 * Steps the lead towards a target drawn from a ring of recent ready times.
 */
#include "presentlead.h"

namespace qub
{

void PresentLead::Add(float ready, float most)
{
    m_ready[m_count++ % kWindow] = ready;
    int n = m_count < kWindow ? m_count : kWindow;
    float first = 0.0f, second = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        float r = m_ready[i];
        if (r > first)
            second = first, first = r;
        else if (r > second)
            second = r;
    }
    float want = (n > 1 ? second : first) + kMargin;
    // Caps the target, not the lead: a lead already above `most` falls by at most kStep a call.
    want = want > most ? most : want;
    if (want > m_lead + kStep)
        m_lead += kStep;
    else if (want < m_lead - kStep)
        m_lead -= kStep;
    else
        m_lead = want;
    // Keep the index from overflowing in a long run.
    if (m_count == 2 * kWindow)
        m_count = kWindow;
}

void PresentLead::Reset(float initial)
{
    // Add scans only slots filled since the count was zeroed, so old times need no clearing.
    m_count = 0;
    m_lead = initial;
}

} // namespace qub

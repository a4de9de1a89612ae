// How long after a frame begins it is shown. A frame that shows at a fixed
// time after its start is shown on a steady beat however long its drawing
// took, as long as the drawing is done by then; the lead follows what the
// recent frames needed: the second longest of the last 64 (one slow frame
// moves nothing) and a margin, moving a quarter of a millisecond a frame at
// most, so that a change of lead never jolts the beat itself.
//
// Threads: one (the ticker's main thread).
#pragma once

namespace qub
{

class PresentLead
{
public:
    static constexpr int kWindow = 64;
    static constexpr float kMargin = 0.001f;
    static constexpr float kStep = 0.00025f;

    explicit PresentLead(float initial) : m_lead(initial) {}

    // Seconds from the frame's start to its show time.
    float Lead() const { return m_lead; }
    // A frame was ready `ready` seconds after it began; the lead stays
    // within `most` (the frame time).
    void Add(float ready, float most);
    void Reset(float initial);

private:
    float m_ready[kWindow] = {};
    int m_count = 0;
    float m_lead;
};

} // namespace qub

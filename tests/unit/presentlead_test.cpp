// The show-time lead of latched frames: what the recent frames needed,
// one slow frame ignored, moving in small steps, never beyond the frame.
#include <gtest/gtest.h>

#include "presentlead.h"

using namespace qub;

namespace
{

constexpr float kFrame = 1.0f / 60.0f;

TEST(PresentLeadTest, FollowsTheSecondSlowestRecentFrameAndAMargin)
{
    PresentLead lead(0.004f);
    for (int i = 0; i < 200; ++i)
        lead.Add(0.002f, kFrame);
    EXPECT_NEAR(lead.Lead(), 0.003f, 1e-6f);

    lead.Add(0.010f, kFrame); // one slow frame moves nothing
    EXPECT_NEAR(lead.Lead(), 0.003f, 1e-6f);
    lead.Add(0.006f, kFrame); // a second one does, a step at a time
    EXPECT_NEAR(lead.Lead(), 0.003f + PresentLead::kStep, 1e-6f);
    for (int i = 0; i < 40; ++i)
        lead.Add(0.002f, kFrame);
    EXPECT_NEAR(lead.Lead(), 0.007f, 1e-6f) << "the 6 ms frame is still in the window";
    for (int i = 0; i < PresentLead::kWindow + 20; ++i)
        lead.Add(0.002f, kFrame);
    EXPECT_NEAR(lead.Lead(), 0.003f, 1e-6f) << "and has left it";
}

TEST(PresentLeadTest, StaysWithinTheFrameAndKeepsItsMargin)
{
    PresentLead lead(0.004f);
    for (int i = 0; i < 200; ++i)
        lead.Add(0.050f, kFrame);
    EXPECT_NEAR(lead.Lead(), kFrame, 1e-6f);
    for (int i = 0; i < 200; ++i)
        lead.Add(0.0f, kFrame);
    EXPECT_NEAR(lead.Lead(), PresentLead::kMargin, 1e-6f);
}

} // namespace

// The game's two full-screen effects on the GL recorder: explosions share
// one program and make one buffer each, and dying effects hand their
// buffers to the draw pass; the starfield's source is its exact text. What
// they draw is in tests/gl/effects_test.cpp.
#include <gtest/gtest.h>

#include <cstring>

#include "base/hash.h"
#include "explosion.h"
#include "fakeclock.h"
#include "glrecording.h"
#include "gpu/gl.h"
#include "gpu/gpurelease.h"
#include "starfield.h"
#include "ticker.h"

using namespace qub;

namespace
{

class EffectsTest : public test::RecordedGlTest
{
protected:
    // One frame of dt seconds (at most 1/15 s: the ticker caps it).
    void Frame(float dt)
    {
        m_clock.Advance(dt);
        Ticker::RunGameTick();
        Ticker::RunDrawTick();
    }

    // Exists before SetUp resets the ticker, so the ticker measures time
    // on it.
    test::FakeClock m_clock;
};

TEST_F(EffectsTest, ExplosionsShareOneProgramAndMakeOneBufferEach)
{
    new Starfield(nullptr);
    Frame(0.05f);
    Explosion *first = new Explosion(nullptr);
    first->m_position = vec3(-60, 0, 0);
    Frame(0.05f);

    Gl::ResetCounts();
    Explosion *second = new Explosion(nullptr);
    second->m_position = vec3(60, 0, 0);
    Frame(0.05f);
    EXPECT_EQ(Gl::Count(Gl::CompileShader), 0);
    EXPECT_EQ(Gl::Count(Gl::GenBuffers), 1);
    EXPECT_NEAR(first->m_time, 0.1f, 1e-4f);
    EXPECT_NEAR(second->m_time, 0.05f, 1e-4f);
    // The stars and the two bursts.
    EXPECT_EQ(Gl::Count(Gl::DrawArrays), 3);
}

TEST(EffectSourcesTest, TheStarfieldsIsExactlyTheGamesText)
{
    char const *text = Starfield::Source();
    EXPECT_EQ(strlen(text), 1283u);
    EXPECT_EQ(Crc32(text), 0x96cdd9d6u);
}

TEST_F(EffectsTest, DyingEffectsHandTheirBuffersToTheDrawPass)
{
    new Explosion(nullptr); // dies before its first draw: no GPU objects
    Starfield *drawn = new Starfield(nullptr);
    (void)drawn;
    Gl::ResetCounts();
    Ticker::RunGameTick();
    Ticker::Shutdown(); // before any draw tick: the explosion never draws
    Ticker::RunGameTick();
    Ticker::RunGameTick();
    EXPECT_EQ(Ticker::EntityCount(), 0);
    EXPECT_EQ(Gl::TotalCount(), 0);
    EXPECT_EQ(GpuRelease::PendingCount(), 0);

    test::RecordedGl::ResetState();
    new Starfield(nullptr);
    Frame(0.05f);
    Ticker::Shutdown();
    Ticker::RunGameTick();
    Ticker::RunGameTick();
    EXPECT_EQ(Ticker::EntityCount(), 0);
    EXPECT_EQ(GpuRelease::PendingCount(), 1);
    Gl::ResetCounts();
    Ticker::RunDrawTick();
    EXPECT_EQ(GpuRelease::PendingCount(), 0);
    EXPECT_EQ(Gl::Count(Gl::DeleteBuffers), 1);
}

} // namespace

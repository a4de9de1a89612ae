// No GL call may be made on the game thread: the engine's GL door stops the
// program when one is tried.
#include <gtest/gtest.h>

#include "entity.h"
#include "gpu/gl.h"
#include "gpu/vertexbuffer.h"
#include "ticker.h"

using namespace qub;

namespace
{

class MakesBufferInGameTick : public Entity
{
public:
    void TickGame(float seconds) override
    {
        Entity::TickGame(seconds);
        m_buffer = new VertexBuffer(48);
    }
    VertexBuffer *m_buffer = nullptr;
};

TEST(GlThreadDeathTest, GlCallInAGameTickStopsTheProgram)
{
    EXPECT_DEATH(
        {
            new MakesBufferInGameTick();
            Ticker::RunGameTick();
        },
        "ERROR: assertion at gpu/gl:[0-9]+: glGenBuffers called on the game thread");
}

TEST(GlThreadTest, CallsAreCountedByFunction)
{
    Gl::ResetCounts();
    Gl::Note(Gl::Viewport);
    Gl::Note(Gl::Viewport);
    Gl::Note(Gl::DrawArrays);
    EXPECT_EQ(Gl::Count(Gl::Viewport), 2);
    EXPECT_EQ(Gl::Count(Gl::DrawArrays), 1);
    EXPECT_EQ(Gl::TotalCount(), 3);
    EXPECT_STREQ(Gl::Name(Gl::VertexAttribIPointer), "glVertexAttribIPointer");
    Gl::ResetCounts();
    EXPECT_EQ(Gl::TotalCount(), 0);
}

} // namespace

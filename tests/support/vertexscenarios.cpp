/*
 * Takes vertex buffers and declarations through upload, binding and release, counting GL calls at
 * each stage. Buffers are unlocked before they are bound or deleted, and Mark separates that
 * preparation from the step under test. The release scenarios also follow GpuRelease's queue,
 * where a buffer that dies in a game tick waits for the next draw tick.
 */
#include "vertexscenarios.h"

#include <gtest/gtest.h>

#include "gpu/glfeatures.h"
#include "gpu/gpurelease.h"
#include "gpu/vertexdeclaration.h"
#include "holdsbuffer.h"
#include "ticker.h"

namespace qub::test::scenario
{

void UnlockUploadsTheMemoryCopy::Run() const
{
    VertexBuffer vb(16);
    uint8_t *mem = vb.Lock();
    ASSERT_NE(mem, nullptr);
    // Sixteen distinct bytes, 0 to 45, so a shifted or partial upload shows.
    for (int i = 0; i < 16; ++i)
        mem[i] = (uint8_t)(i * 3);
    Mark();
    vb.Unlock();
    EXPECT_EQ(Gl::Count(Gl::BufferData), 1);
    EXPECT_EQ(Gl::TotalCount(), 3);
    // The look reads mem after Unlock, so the memory copy has to outlive the lock.
    Call(uploaded, vb, mem);
}

void InterleavedStreamSharesOneStrideAndTheLastLocation::Run() const
{
    VertexDeclaration lines(VertexStream{{VertexType::Vec3, VertexUsage::Position},
                                         {VertexType::Vec4, VertexUsage::Color}});
    // Two vertices of 28 bytes: 12 for the position and 16 for the colour.
    VertexBuffer vb(28 * 2);
    vb.Unlock();
    Mark();
    lines.SetStream(&vb, ShaderAttrib(VertexUsage::Position, 0, kPosition),
                    ShaderAttrib(VertexUsage::Color, 0, kColor));
    Call(set, vb);

    // Both elements of the stream carry the colour's location...
    EXPECT_EQ(lines.GetElement(0).m_reg, (int)kColor);
    // Colour comes last in SetStream, so its 5 replaces the position's 3 in both elements.
    EXPECT_EQ(lines.GetElement(1).m_reg, (int)kColor);
    // ...so Unbind disables that one location, once.
    Mark();
    lines.Unbind();
    EXPECT_EQ(Gl::Count(Gl::DisableVertexAttribArray), 1);
    Call(unbound);
}

void ComponentTypesPickTheirPointerCall::Run() const
{
    VertexDeclaration decl(VertexStream{{VertexType::U8Vec4, VertexUsage::Color},
                                        {VertexType::I16Vec2, VertexUsage::TexCoord},
                                        {VertexType::Vec2, VertexUsage::Position}});
    // Three vertices of 16 bytes: 4 for the bytes, 4 for the two shorts, 8 for the two floats.
    VertexBuffer vb(16 * 3);
    vb.Unlock();
    Mark();
    decl.SetStream(&vb, ShaderAttrib(VertexUsage::Color, 0, 1), ShaderAttrib(VertexUsage::TexCoord, 0, 2),
                   ShaderAttrib(VertexUsage::Position, 0, 3),
                   // No location: found, but nothing pointed or enabled.
                   ShaderAttrib(VertexUsage::Position, 0, (uint32_t)-1));
    EXPECT_EQ(Gl::Count(Gl::EnableVertexAttribArray), 3);
    // The integer entry point exists from GL 3.0 on; a 2.1 driver gets the
    // float one.
    bool integer = Gl::GetFeatures().m_integerattributes && Gl::Provides(Gl::VertexAttribIPointer);
    EXPECT_EQ(Gl::Count(Gl::VertexAttribIPointer), integer ? 1 : 0);
    // Three pointer calls either way: only the shorts move to the integer call, while the bytes
    // stay with the float one.
    EXPECT_EQ(Gl::Count(Gl::VertexAttribPointer), integer ? 2 : 3);
    Call(set, vb, integer);

    Gl::ResetCounts();
    decl.Unbind();
    EXPECT_EQ(Gl::Count(Gl::DisableVertexAttribArray), 0);
    Call(unbound);
}

void BufferDyingOnTheGameThreadIsFreedInTheNextDrawPass::Run() const
{
    HoldsBuffer *holder = new HoldsBuffer();
    // Read now, because the holder and its buffer are gone by the time the later looks need the
    // name.
    GLuint vbo = holder->m_buffer->GetVbo();
    Call(made, vbo);
    Ticker::RunGameTick(); // inserted

    // Marked after the insertion, so the counts cover only the entity's death and the release.
    Mark();
    Ticker::Shutdown();
    Ticker::RunGameTick(); // scheduled
    Ticker::RunGameTick(); // deleted, on the "game thread"
    EXPECT_EQ(Ticker::EntityCount(), 0);
    EXPECT_EQ(Gl::Count(Gl::DeleteBuffers), 0);
    // The deletion has queued the buffer without a GL call; the draw tick below empties the queue.
    EXPECT_EQ(GpuRelease::PendingCount(), 1);
    Call(dead, vbo);

    Ticker::RunDrawTick();
    EXPECT_EQ(Gl::Count(Gl::DeleteBuffers), 1);
    EXPECT_EQ(GpuRelease::PendingCount(), 0);
    Call(freed, vbo);
}

void BufferDyingOnTheMainThreadIsFreedAtOnce::Run() const
{
    VertexBuffer *vb = new VertexBuffer(8);
    vb->Unlock();
    GLuint vbo = vb->GetVbo();
    Mark();
    delete vb;
    EXPECT_EQ(Gl::Count(Gl::DeleteBuffers), 1);
    EXPECT_EQ(GpuRelease::PendingCount(), 0);
    Call(freed, vbo);

    // An empty buffer has nothing to give back.
    Gl::ResetCounts();
    // Construction is counted too: a buffer of size 0 makes no GL call in its whole life.
    delete new VertexBuffer(0);
    EXPECT_EQ(Gl::TotalCount(), 0);
}

} // namespace qub::test::scenario

// Vertex buffers and declarations on the GL recorder: the calls of the
// upload, of SetStream for each component type (with and without GL 3.0's
// integer entry point), of Unbind, Draw and DrawQuads, and buffers that die
// on either thread. The state these leave in a real driver is in
// tests/gl/vertexbuffer_test.cpp.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "entity.h"
#include "glrecording.h"
#include "gpu/gl.h"
#include "gpu/gpurelease.h"
#include "gpu/quadindices.h"
#include "gpu/vertexbuffer.h"
#include "gpu/vertexdeclaration.h"
#include "holdsbuffer.h"
#include "ticker.h"

using namespace qub;
using qub::test::CallsAre;

namespace
{

// Checks the exact GL calls, with order and arguments, that vertex buffers, declarations and quad
// indices issue, read back from the recorder instead of a driver. The tests build their objects
// first, call Clear to drop whatever construction recorded, then run the step of interest and
// compare the list. Two kinds of shared state are read: per-function counters and the ordered call
// list. The tests on dying buffers also follow a buffer's name from its owner's deletion to the
// delete call, through the ticker and the pending releases when it dies on the game thread.
class VertexBufferTest : public test::RecordedGlTest
{
protected:
    // The counters and the call list are reset separately. Clearing only one would leave set-up
    // calls in the other, and a test that reads both would fail.
    static void Clear()
    {
        Gl::ResetCounts();
        Gl::Recorder::ClearCalls();
    }
};

TEST_F(VertexBufferTest, UnlockUploadsTheMemoryCopy)
{
    VertexBuffer vb(16);
    // Kept so that the upload's data argument can be compared with this very pointer below.
    uint8_t *mem = vb.Lock();
    ASSERT_NE(mem, nullptr);
    Clear();
    vb.Unlock();
    EXPECT_EQ(Gl::Count(Gl::BufferData), 1);
    EXPECT_EQ(Gl::TotalCount(), 3);
    // The size, 16, is the one given to the constructor, and the data is the pointer Lock
    // returned. Arguments are recorded as doubles, so the pointer is cast through uintptr_t. The
    // closing bind of 0 leaves no array buffer bound.
    EXPECT_TRUE(CallsAre({
        {Gl::BindBuffer, {GL_ARRAY_BUFFER, (double)vb.GetVbo()}},
        {Gl::BufferData, {GL_ARRAY_BUFFER, 16, (double)(uintptr_t)mem, GL_STATIC_DRAW}},
        {Gl::BindBuffer, {GL_ARRAY_BUFFER, 0}},
    }));
}

TEST_F(VertexBufferTest, InterleavedStreamSharesOneStrideAndTheLastLocation)
{
    VertexDeclaration lines(VertexStream{{VertexType::Vec3, VertexUsage::Position},
                                         {VertexType::Vec4, VertexUsage::Color}});
    // One vertex is 12 bytes of position plus 16 of colour, 28 in all, so this holds two vertices.
    VertexBuffer vb(28 * 2);
    vb.Unlock();
    // Neither location equals its element's index (0 and 1), so passing the index in place of the
    // location would show.
    GLuint const pos = 3, col = 5;
    Clear();
    lines.SetStream(&vb, ShaderAttrib(VertexUsage::Position, 0, pos), ShaderAttrib(VertexUsage::Color, 0, col));
    // The bind has to come first, because VertexAttribPointer takes its data from the buffer bound
    // at that moment. One bind serves both attributes. They share the stride of 28, and the colour
    // starts at 12, right after the three position floats.
    EXPECT_TRUE(CallsAre({
        {Gl::BindBuffer, {GL_ARRAY_BUFFER, (double)vb.GetVbo()}},
        {Gl::EnableVertexAttribArray, {pos}},
        {Gl::VertexAttribPointer, {pos, 3, GL_FLOAT, GL_FALSE, 28, 0}},
        {Gl::EnableVertexAttribArray, {col}},
        {Gl::VertexAttribPointer, {col, 4, GL_FLOAT, GL_FALSE, 28, 12}},
    }));

    // Both elements of the stream carry the colour's location...
    EXPECT_EQ(lines.GetElement(0).m_reg, (int)col);
    EXPECT_EQ(lines.GetElement(1).m_reg, (int)col);
    // ...so Unbind disables that one location, once.
    Clear();
    lines.Unbind();
    EXPECT_EQ(Gl::Count(Gl::DisableVertexAttribArray), 1);
    EXPECT_TRUE(CallsAre({{Gl::DisableVertexAttribArray, {col}}, {Gl::BindBuffer, {GL_ARRAY_BUFFER, 0}}}));
}

TEST_F(VertexBufferTest, ComponentTypesPickTheirPointerCall)
{
    // The elements take 4, 4 and 8 bytes, so the stride is 16 and the offsets are 0, 4 and 8.
    VertexDeclaration decl(VertexStream{{VertexType::U8Vec4, VertexUsage::Color},
                                        {VertexType::I16Vec2, VertexUsage::TexCoord},
                                        {VertexType::Vec2, VertexUsage::Position}});
    VertexBuffer vb(16 * 3);
    vb.Unlock();
    // The integer entry point exists from GL 3.0 on; a 2.1 driver gets the
    // float one.
    for (bool integer : {true, false})
    {
        SCOPED_TRACE(integer ? "GL 3.0" : "GL 2.1");
        // Set before SetStream, which picks the entry point. The same declaration and buffer serve
        // both passes, so only this switch differs.
        Gl::Recorder::SetIntegerAttribs(integer);
        Clear();
        decl.SetStream(&vb, ShaderAttrib(VertexUsage::Color, 0, 1), ShaderAttrib(VertexUsage::TexCoord, 0, 2),
                       ShaderAttrib(VertexUsage::Position, 0, 3),
                       // No location: found, but nothing pointed or enabled.
                       ShaderAttrib(VertexUsage::Position, 0, (uint32_t)-1));
        // Four attributes are passed but three are enabled, since the last has no location.
        EXPECT_EQ(Gl::Count(Gl::EnableVertexAttribArray), 3);
        if (integer)
        {
            EXPECT_EQ(Gl::Count(Gl::VertexAttribIPointer), 1);
            EXPECT_EQ(Gl::Count(Gl::VertexAttribPointer), 2);
        }
        else
        {
            EXPECT_EQ(Gl::Count(Gl::VertexAttribIPointer), 0);
            EXPECT_EQ(Gl::Count(Gl::VertexAttribPointer), 3);
        }
        // Only the short pair changes its call. The integer call has no normalised argument, so
        // its list has five entries (location, count, type, stride, offset) where the float call
        // has six.
        Gl::Function const second = integer ? Gl::VertexAttribIPointer : Gl::VertexAttribPointer;
        std::vector<double> const short2 =
            integer ? std::vector<double>{2, 2, GL_SHORT, 16, 4} : std::vector<double>{2, 2, GL_SHORT, GL_FALSE, 16, 4};
        EXPECT_TRUE(CallsAre({
            {Gl::BindBuffer, {GL_ARRAY_BUFFER, (double)vb.GetVbo()}},
            {Gl::EnableVertexAttribArray, {1}},
            // Bytes are normalised.
            {Gl::VertexAttribPointer, {1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 16, 0}},
            {Gl::EnableVertexAttribArray, {2}},
            {second, short2},
            {Gl::EnableVertexAttribArray, {3}},
            {Gl::VertexAttribPointer, {3, 2, GL_FLOAT, GL_FALSE, 16, 8}},
        }));
        // The last attribute set the stream's regs to "none": nothing to
        // disable.
        Gl::ResetCounts();
        decl.Unbind();
        EXPECT_EQ(Gl::Count(Gl::DisableVertexAttribArray), 0);
    }
}

TEST_F(VertexBufferTest, DrawsFromVertexZero)
{
    VertexDeclaration decl(VertexStream{{VertexType::Vec2, VertexUsage::Position}});
    Clear();
    // The second argument counts primitives, not vertices: two triangles and three lines both come
    // to 6 vertices.
    decl.Draw(PrimitiveType::Triangles, 2);
    EXPECT_EQ(Gl::Count(Gl::DrawArrays), 1);
    decl.Draw(PrimitiveType::Lines, 3);
    // The list was not cleared between the two draws, so it holds both, in order.
    EXPECT_TRUE(CallsAre({{Gl::DrawArrays, {GL_TRIANGLES, 0, 6}}, {Gl::DrawArrays, {GL_LINES, 0, 6}}}));
}

TEST_F(VertexBufferTest, BufferDyingOnTheGameThreadIsFreedInTheNextDrawPass)
{
    test::HoldsBuffer *holder = new test::HoldsBuffer();
    // Read now, because the holder and its buffer are gone by the time the name is compared.
    GLuint vbo = holder->m_buffer->GetVbo();
    Ticker::RunGameTick(); // inserted

    Clear();
    Ticker::Shutdown();
    Ticker::RunGameTick(); // scheduled
    Ticker::RunGameTick(); // deleted, on the "game thread"
    EXPECT_EQ(Ticker::EntityCount(), 0);
    // Deleting the entity on a game tick issues no GL call. The buffer's name waits as one pending
    // release until a draw tick frees it.
    EXPECT_EQ(Gl::Count(Gl::DeleteBuffers), 0);
    EXPECT_EQ(GpuRelease::PendingCount(), 1);

    Ticker::RunDrawTick();
    EXPECT_EQ(Gl::Count(Gl::DeleteBuffers), 1);
    EXPECT_EQ(GpuRelease::PendingCount(), 0);
    std::vector<Gl::RecordedCall> gone = test::RecordedCalls(Gl::DeleteBuffers);
    // An assertion that stops the test, since the lines below index the first call.
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].m_names.Count(), 1);
    EXPECT_EQ(gone[0].m_names[0], vbo);
}

TEST_F(VertexBufferTest, BufferDyingOnTheMainThreadIsFreedAtOnce)
{
    VertexBuffer *vb = new VertexBuffer(8);
    vb->Unlock();
    // Saved before the delete, after which the buffer can no longer be asked.
    GLuint vbo = vb->GetVbo();
    Clear();
    delete vb;
    EXPECT_EQ(GpuRelease::PendingCount(), 0);
    // The recorded argument is only the number of names, 1. The name itself is kept in m_names and
    // checked on its own.
    EXPECT_TRUE(CallsAre({{Gl::DeleteBuffers, {1}}}));
    EXPECT_EQ(Gl::Recorder::Calls()[0].m_names[0], vbo);

    // An empty buffer has nothing to give back.
    Gl::ResetCounts();
    delete new VertexBuffer(0);
    EXPECT_EQ(Gl::TotalCount(), 0);
}

} // namespace

// The same DrawQuads call takes two routes, chosen by the flag given to QuadIndices: GL_QUADS
// without any index buffer, or triangles through an index buffer that Bind creates and grows.
TEST_F(VertexBufferTest, QuadsAreGlQuadsWhereNativeElseIndexedTriangles)
{
    VertexDeclaration decl(VertexStream{{VertexType::Vec2, VertexUsage::Position}});
    QuadIndices native(true);
    Clear();
    native.Bind(5000);
    decl.DrawQuads(native, 3, 2);
    decl.DrawQuads(native, 0, 0);
    native.Unbind();
    // Quads 3 and 4 start at vertex 3 * 4 = 12 and cover 2 * 4 = 8 vertices. The draw of zero
    // quads adds no call, and neither do Bind and Unbind, so a single call remains.
    EXPECT_TRUE(CallsAre({{Gl::DrawArrays, {GL_QUADS, 12, 8}}}));
    EXPECT_EQ(native.Capacity(), 0);

    QuadIndices indexed(false);
    Clear();
    indexed.Bind(3);
    decl.DrawQuads(indexed, 3, 2);
    indexed.Unbind();
    // Room for 1024 quads at first, six indices each.
    ASSERT_EQ(Gl::Recorder::Calls().Count(), 5);
    EXPECT_EQ(Gl::Recorder::Calls()[0].m_function, Gl::GenBuffers);
    EXPECT_EQ(Gl::Recorder::Calls()[2].m_function, Gl::BufferData);
    // 1024 quads of six 4-byte indices make 24576 bytes, although Bind asked for only 3 quads.
    EXPECT_EQ(Gl::Recorder::Calls()[2].Int(1), 1024 * 6 * 4);
    EXPECT_EQ(Gl::Recorder::Calls()[3].Int(0), GL_TRIANGLES);
    // Two quads of six indices each. This argument counts indices, whereas the offset below is in
    // bytes: 3 * 6 * 4 = 72.
    EXPECT_EQ(Gl::Recorder::Calls()[3].Int(1), 12);
    EXPECT_EQ(Gl::Recorder::Calls()[3].Int(2), GL_UNSIGNED_INT);
    EXPECT_EQ(Gl::Recorder::Calls()[3].Int(3), 3 * 6 * 4); // byte offset of quad 3
    EXPECT_EQ(Gl::Recorder::Calls()[4].m_function, Gl::BindBuffer);
    EXPECT_EQ(Gl::Recorder::Calls()[4].Int(1), 0);

    // Grown by doubling, only when a frame needs more.
    Clear();
    // Exactly the present capacity still fits, so nothing is uploaded.
    indexed.Bind(1024);
    EXPECT_EQ(Gl::Count(Gl::BufferData), 0);
    indexed.Bind(3000);
    EXPECT_EQ(Gl::Count(Gl::BufferData), 1);
    // Doubling 1024 once gives 2048, still short of 3000, so it doubles again to 4096. The growth
    // costs one upload, not one for each doubling.
    EXPECT_EQ(indexed.Capacity(), 4096);
}

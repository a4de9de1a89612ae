// Vertex buffers and declarations on the GL recorder: the calls of the
// upload, of SetStream for each component type (with and without GL 3.0's
// integer entry point), of Unbind, Draw and DrawQuads, and buffers that die
// on either thread. The state these leave in a real driver is in
// tests/gl/vertexbuffer_test.cpp; the cases of both staged alike are in
// tests/support/vertexscenarios.h.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "glrecording.h"
#include "gpu/gl.h"
#include "gpu/quadindices.h"
#include "gpu/vertexbuffer.h"
#include "gpu/vertexdeclaration.h"
#include "vertexscenarios.h"

using namespace qub;
using qub::test::CallsAre;

namespace
{

// Each case compares the recorded GL calls with an exact list, so an extra, missing or reordered
// call fails it. Most cases hand their expectations as callbacks to a scenario, which decides when
// they run; the draw cases drive a VertexDeclaration directly. Those build the declaration first
// and then empty the recorder, so that only the calls of the drawing are compared. Arguments are
// compared as doubles, hence the casts of buffer names and addresses.
class VertexBufferTest : public test::RecordedGlTest
{
protected:
    // The counts and the call list are reset separately; a test that reads both Gl::Count and
    // CallsAre needs both empty.
    static void Clear()
    {
        Gl::ResetCounts();
        Gl::Recorder::ClearCalls();
    }
};

TEST_F(VertexBufferTest, UnlockUploadsTheMemoryCopy)
{
    test::scenario::UnlockUploadsTheMemoryCopy{
        .uploaded =
            [](VertexBuffer const &vb, uint8_t const *mem) {
                // The address itself is compared, so an upload of equal bytes from elsewhere would
                // fail. The closing bind to 0 must be there too.
                EXPECT_TRUE(CallsAre({
                    {Gl::BindBuffer, {GL_ARRAY_BUFFER, (double)vb.GetVbo()}},
                    {Gl::BufferData, {GL_ARRAY_BUFFER, 16, (double)(uintptr_t)mem, GL_STATIC_DRAW}},
                    {Gl::BindBuffer, {GL_ARRAY_BUFFER, 0}},
                }));
            },
    }.Run();
}

TEST_F(VertexBufferTest, InterleavedStreamSharesOneStrideAndTheLastLocation)
{
    using Scenario = test::scenario::InterleavedStreamSharesOneStrideAndTheLastLocation;
    GLuint const pos = Scenario::kPosition, col = Scenario::kColor;
    Scenario{
        .set =
            [&](VertexBuffer const &vb) {
                // The stride is (3 + 4) floats * 4 bytes = 28, and the colour starts after the
                // position's 3 * 4 = 12 bytes. The bind comes first because glVertexAttribPointer
                // takes its source from the buffer bound at that moment.
                EXPECT_TRUE(CallsAre({
                    {Gl::BindBuffer, {GL_ARRAY_BUFFER, (double)vb.GetVbo()}},
                    {Gl::EnableVertexAttribArray, {pos}},
                    {Gl::VertexAttribPointer, {pos, 3, GL_FLOAT, GL_FALSE, 28, 0}},
                    {Gl::EnableVertexAttribArray, {col}},
                    {Gl::VertexAttribPointer, {col, 4, GL_FLOAT, GL_FALSE, 28, 12}},
                }));
            },
        .unbound =
            [&] {
                EXPECT_TRUE(CallsAre({{Gl::DisableVertexAttribArray, {col}}, {Gl::BindBuffer, {GL_ARRAY_BUFFER, 0}}}));
            },
    }.Run();
}

TEST_F(VertexBufferTest, ComponentTypesPickTheirPointerCall)
{
    // On a GL with the integer entry point and on one without.
    for (bool present : {true, false})
    {
        SCOPED_TRACE(present ? "GL 3.0" : "GL 2.1");
        Gl::Recorder::SetIntegerAttribs(present);
        test::scenario::ComponentTypesPickTheirPointerCall{
            .set =
                [](VertexBuffer const &vb, bool integer) {
                    // The integer call has no normalised argument, so its list holds five values
                    // where the float call's holds six.
                    Gl::Function const second = integer ? Gl::VertexAttribIPointer : Gl::VertexAttribPointer;
                    std::vector<double> const short2 = integer ? std::vector<double>{2, 2, GL_SHORT, 16, 4}
                                                               : std::vector<double>{2, 2, GL_SHORT, GL_FALSE, 16, 4};
                    // Four bytes at 0, two shorts at 4 and two floats at 8 make the stride 4 + 4 +
                    // 8 = 16.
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
                },
        }.Run();
        // Confirms that the recorder's switch reached Provides, so the two rounds really ran on
        // different feature sets.
        EXPECT_EQ(Gl::Provides(Gl::VertexAttribIPointer), present);
    }
}

TEST_F(VertexBufferTest, DrawsFromVertexZero)
{
    VertexDeclaration decl(VertexStream{{VertexType::Vec2, VertexUsage::Position}});
    Clear();
    // The count is in primitives: 2 triangles * 3 and 3 lines * 2 both come to 6 vertices, so only
    // the mode tells the two calls apart.
    decl.Draw(PrimitiveType::Triangles, 2);
    EXPECT_EQ(Gl::Count(Gl::DrawArrays), 1);
    decl.Draw(PrimitiveType::Lines, 3);
    EXPECT_TRUE(CallsAre({{Gl::DrawArrays, {GL_TRIANGLES, 0, 6}}, {Gl::DrawArrays, {GL_LINES, 0, 6}}}));
}

TEST_F(VertexBufferTest, BufferDyingOnTheGameThreadIsFreedInTheNextDrawPass)
{
    test::scenario::BufferDyingOnTheGameThreadIsFreedInTheNextDrawPass{
        .freed =
            [](GLuint vbo) {
                // Only the deletes are picked out, because a draw pass records calls of its own,
                // such as its clear.
                std::vector<Gl::RecordedCall> gone = test::RecordedCalls(Gl::DeleteBuffers);
                ASSERT_EQ(gone.size(), 1u);
                EXPECT_EQ(gone[0].m_names.Count(), 1);
                EXPECT_EQ(gone[0].m_names[0], vbo);
            },
    }.Run();
}

TEST_F(VertexBufferTest, BufferDyingOnTheMainThreadIsFreedAtOnce)
{
    test::scenario::BufferDyingOnTheMainThreadIsFreedAtOnce{
        .freed =
            [](GLuint vbo) {
                // Nothing but the delete may be recorded here. The argument 1 is the number of
                // buffers; the name deleted is kept in m_names and checked apart.
                EXPECT_TRUE(CallsAre({{Gl::DeleteBuffers, {1}}}));
                EXPECT_EQ(Gl::Recorder::Calls()[0].m_names[0], vbo);
            },
    }.Run();
}

} // namespace

TEST_F(VertexBufferTest, QuadsAreGlQuadsWhereNativeElseIndexedTriangles)
{
    VertexDeclaration decl(VertexStream{{VertexType::Vec2, VertexUsage::Position}});
    QuadIndices native(true);
    Clear();
    // With native quads neither Bind, Unbind nor a draw of 0 quads records a call. The one draw
    // starts at vertex 3 * 4 = 12 and takes 2 * 4 = 8 vertices.
    native.Bind(5000);
    decl.DrawQuads(native, 3, 2);
    decl.DrawQuads(native, 0, 0);
    native.Unbind();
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
    // Three quads were asked for, yet the buffer gets the smallest size: 1024 * 6 indices * 4
    // bytes = 24576.
    EXPECT_EQ(Gl::Recorder::Calls()[2].Int(1), 1024 * 6 * 4);
    EXPECT_EQ(Gl::Recorder::Calls()[3].Int(0), GL_TRIANGLES);
    EXPECT_EQ(Gl::Recorder::Calls()[3].Int(1), 12);
    EXPECT_EQ(Gl::Recorder::Calls()[3].Int(2), GL_UNSIGNED_INT);
    EXPECT_EQ(Gl::Recorder::Calls()[3].Int(3), 3 * 6 * 4); // byte offset of quad 3
    EXPECT_EQ(Gl::Recorder::Calls()[4].m_function, Gl::BindBuffer);
    EXPECT_EQ(Gl::Recorder::Calls()[4].Int(1), 0);

    // Grown by doubling, only when a frame needs more.
    Clear();
    // Exactly the capacity still fits, so nothing is uploaded.
    indexed.Bind(1024);
    EXPECT_EQ(Gl::Count(Gl::BufferData), 0);
    // 1024 doubles to 2048 and then 4096, the first size that holds 3000, with a single upload for
    // both steps.
    indexed.Bind(3000);
    EXPECT_EQ(Gl::Count(Gl::BufferData), 1);
    EXPECT_EQ(indexed.Capacity(), 4096);
}

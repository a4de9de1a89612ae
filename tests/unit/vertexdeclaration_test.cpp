// Vertex layouts: type codes, streams, and where each attribute's element
// sits in its buffer. No GL: the paths checked here issue no GL call.
#include <gtest/gtest.h>

#include "gpu/gl.h"
#include "gpu/vertexbuffer.h"
#include "gpu/vertexdeclaration.h"
#include "logcapture.h"

using namespace qub;
using qub::test::LogCapture;

namespace
{

// Checks the arithmetic behind vertex layouts: type codes give a component count, size and GL
// type, declarations number their elements by stream, and Locate turns a usage and index into an
// element, stride and offset. Most expected values are literal numbers, so renumbering the type or
// usage codes breaks these tests. Failed look-ups are followed through the captured log. The last
// test uses the GL call counter to show that empty buffers and empty draws stay away from GL.
TEST(VertexTypeTest, CodesGiveComponentsSizeAndGlType)
{
    struct Case
    {
        // A plain int, so that codes outside the enumeration can be passed too. 0, 4, 37 and 255
        // give zero components, zero size and type 0, while 36 is the highest code here that
        // yields a type.
        int code;
        int components;
        int size;
        GLenum type;
    } const cases[] = {
        {0, 0, 0, 0},
        {4, 0, 0, 0},
        {(int)VertexType::Float, 1, 4, GL_FLOAT},
        {(int)VertexType::Vec2, 2, 8, GL_FLOAT},
        {(int)VertexType::Vec3, 3, 12, GL_FLOAT},
        {(int)VertexType::Vec4, 4, 16, GL_FLOAT},
        {(int)VertexType::DVec3, 3, 24, GL_DOUBLE},
        {(int)VertexType::Int8, 1, 1, GL_BYTE},
        {(int)VertexType::U8Vec4, 4, 4, GL_UNSIGNED_BYTE},
        {(int)VertexType::I16Vec2, 2, 4, GL_SHORT},
        {(int)VertexType::U16Vec3, 3, 6, GL_UNSIGNED_SHORT},
        {(int)VertexType::IVec4, 4, 16, GL_INT},
        {(int)VertexType::UVec4, 4, 16, GL_UNSIGNED_INT},
        {36, 4, 16, GL_UNSIGNED_INT},
        {37, 0, 0, 0},
        {255, 0, 0, 0},
    };
    for (Case const &c : cases)
    {
        EXPECT_EQ(VertexTypeComponents(c.code), c.components) << c.code;
        EXPECT_EQ(VertexTypeSize(c.code), c.size) << c.code;
        EXPECT_EQ(VertexTypeGl(c.code), c.type) << c.code;
    }
}

TEST(VertexDeclarationTest, StreamsNumberTheirElements)
{
    // Each VertexStream is one stream: the position is alone in stream 0, and the texture
    // coordinate and colour share stream 1.
    VertexDeclaration decl(VertexStream{{VertexType::Vec3, VertexUsage::Position}},
                           VertexStream{{VertexType::Vec2, VertexUsage::TexCoord},
                                        {VertexType::Vec4, VertexUsage::Color}});
    decl.AddStream(VertexStream{});
    decl.AddStream(VertexStream{{VertexType::Float, VertexUsage::Fog}});

    struct Expected
    {
        // Raw numbers pin the codes themselves: Vec3 is 7 and Color is 11, for example. Size is
        // that of the element alone, not of its stream.
        int type, stream, usage, size;
    } const expected[] = {
        {7, 0, 0, 12},
        {6, 1, 5, 8},
        {8, 1, 11, 16},
        // An empty stream adds nothing, not even a stream number.
        {5, 2, 12, 4},
    };
    // Stops the test on a wrong count, so the loop does not ask for elements that are not there.
    ASSERT_EQ(decl.GetElementCount(), 4);
    for (int i = 0; i < 4; ++i)
    {
        VertexDeclaration::Element const &e = decl.GetElement(i);
        EXPECT_EQ(e.m_type, expected[i].type) << i;
        EXPECT_EQ(e.m_stream, expected[i].stream) << i;
        EXPECT_EQ(e.m_usage, expected[i].usage) << i;
        EXPECT_EQ(e.m_size, expected[i].size) << i;
        // No element has a shader location until SetStream assigns one, and -1 stands for none.
        EXPECT_EQ(e.m_reg, -1) << i;
    }
}

TEST(VertexDeclarationTest, StrideAndOffsetComeFromTheElementsStream)
{
    VertexDeclaration tiles(VertexStream{{VertexType::Vec3, VertexUsage::Position}},
                            VertexStream{{VertexType::Vec2, VertexUsage::TexCoord}});
    VertexDeclaration lines(VertexStream{{VertexType::Vec3, VertexUsage::Position},
                                         {VertexType::Vec4, VertexUsage::Color}});
    // Usages repeat here, so the index matters. Stream 0 is 16 + 12 + 16 = 44 bytes wide with its
    // second colour at 16 + 12 = 28. Stream 1 is 8 + 8 = 16 bytes wide with its second texture
    // coordinate at 8.
    VertexDeclaration mixed(VertexStream{{VertexType::Vec4, VertexUsage::Color},
                                         {VertexType::Vec3, VertexUsage::Position},
                                         {VertexType::Vec4, VertexUsage::Color}},
                            VertexStream{{VertexType::Vec2, VertexUsage::TexCoord},
                                         {VertexType::Vec2, VertexUsage::TexCoord}});

    struct Case
    {
        char const *what;
        // A reference, so the declarations above have to outlive the table.
        VertexDeclaration const &decl;
        VertexUsage usage;
        // Counts only elements of the same usage, from 0, across the declaration.
        int index;
        // The element is numbered across all streams, whereas stride and offset concern its own
        // stream only. The second texture coordinate of mixed is element 4, after three elements
        // of stream 0 and one of stream 1, yet its offset is just 8.
        int element, stride, offset;
    } const cases[] = {
        {"separate position", tiles, VertexUsage::Position, 0, 0, 12, 0},
        {"separate texcoord", tiles, VertexUsage::TexCoord, 0, 1, 8, 0},
        {"interleaved position", lines, VertexUsage::Position, 0, 0, 28, 0},
        {"interleaved colour", lines, VertexUsage::Color, 0, 1, 28, 12},
        {"first colour", mixed, VertexUsage::Color, 0, 0, 44, 0},
        {"second colour", mixed, VertexUsage::Color, 1, 2, 44, 28},
        {"second texcoord", mixed, VertexUsage::TexCoord, 1, 4, 16, 8},
    };
    LogCapture log;
    for (Case const &c : cases)
    {
        VertexDeclaration::Layout l = c.decl.Locate(c.usage, c.index);
        EXPECT_EQ(l.m_element, c.element) << c.what;
        EXPECT_EQ(l.m_stride, c.stride) << c.what;
        EXPECT_EQ(l.m_offset, c.offset) << c.what;
    }
    // A look-up that succeeds logs nothing, for any row of the table.
    EXPECT_TRUE(log.Lines().empty());
}

TEST(VertexDeclarationTest, MissingElementLogsAndFallsBackToTheFirst)
{
    VertexDeclaration tiles(VertexStream{{VertexType::Vec3, VertexUsage::Position}},
                            VertexStream{{VertexType::Vec2, VertexUsage::TexCoord}});
    LogCapture log;
    // The only texture coordinate has index 0, so index 1 is not found.
    VertexDeclaration::Layout l = tiles.Locate(VertexUsage::TexCoord, 1);
    // The fallback is element 0 with its own layout, here the position with stride 12. The caller
    // gets a usable layout of the wrong attribute, and only the log tells of it.
    EXPECT_EQ(l.m_element, 0);
    EXPECT_EQ(l.m_stride, 12);
    EXPECT_EQ(l.m_offset, 0);
    l = tiles.Locate(VertexUsage::Color, 0);
    EXPECT_EQ(l.m_element, 0);
    // One capture spans both look-ups, so the lines appear in call order. The number after # is
    // the index asked for, not a stream number, and the usage is printed in hexadecimal: Color,
    // 11, shows as b.
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                               "ERROR: stream #1 with usage 5 not found in declaration\n",
                               "ERROR: stream #0 with usage b not found in declaration\n",
                           }));
}

TEST(VertexDeclarationTest, EmptyBufferAndEmptyDrawsCallNoGl)
{
    Gl::ResetCounts();
    {
        // The inner block makes the destructors run before the count is read, so a GL call made on
        // destruction would be caught as well.
        VertexBuffer empty(0);
        EXPECT_EQ(empty.Lock(), nullptr);
        empty.Unlock();

        VertexDeclaration decl(VertexStream{{VertexType::Vec2, VertexUsage::Position}});
        // Location 0 is a valid one, so the -1 found below shows that an empty buffer leaves the
        // element untouched.
        decl.SetStream(&empty, ShaderAttrib(VertexUsage::Position, 0, 0));
        EXPECT_EQ(decl.GetElement(0).m_reg, -1);
        decl.Draw(PrimitiveType::Triangles, 0);
        decl.Draw(PrimitiveType::Lines, 0);
        // A negative count is treated like zero and draws nothing.
        decl.Draw(PrimitiveType::Triangles, -3);
    }
    EXPECT_EQ(Gl::TotalCount(), 0);
}

} // namespace

// Vertex buffers and declarations on real GL: the upload, the attribute
// state SetStream leaves, drawing (quads both ways), and buffers that die on
// the game thread.
// The calls each of these makes are checked on the GL recorder in
// tests/unit/vertexbuffer_test.cpp.
#include <gtest/gtest.h>

#include <cstring>

#include "entity.h"
#include "frames.h"
#include "glcontext.h"
#include "gpu/gpurelease.h"
#include "gpu/quadindices.h"
#include "gpu/shader.h"
#include "gpu/vertexbuffer.h"
#include "gpu/vertexdeclaration.h"
#include "holdsbuffer.h"
#include "logcapture.h"
#include "ticker.h"
#include "tickerdrain.h"

using namespace qub;

namespace
{

// Sends vertex data to real GL buffers, points attributes at them and reads the outcome back from
// GL state, buffer contents or captured frames. Data is written through Lock and uploaded by
// Unlock; a VertexDeclaration then ties the buffer to attribute locations in SetStream, draws, and
// is undone by Unbind. Most state tests pass locations by hand and need no shader, while the
// drawing tests ask a Shader for them. The last two tests follow a buffer's GL name after its
// owner dies.
class VertexBufferTest : public test::GlTest
{
protected:
    // The ticker is reached through static calls, so whatever a test leaves in it would still be
    // there for the next one.
    void TearDown() override { EXPECT_TRUE(test::DrainTicker()); }
};

// Starts at 0 because GL writes nothing when a query fails; a bad location then reads as disabled.
GLint AttribInt(GLuint loc, GLenum what)
{
    GLint v = 0;
    glGetVertexAttribiv(loc, what, &v);
    return v;
}

// GL hands the offset back as a pointer. With a buffer bound when the attribute was set, its value
// is a byte offset into that buffer, not an address.
uintptr_t AttribOffset(GLuint loc)
{
    void *p = nullptr;
    glGetVertexAttribPointerv(loc, GL_VERTEX_ATTRIB_ARRAY_POINTER, &p);
    return (uintptr_t)p;
}

TEST_F(VertexBufferTest, UnlockUploadsTheMemoryCopy)
{
    VertexBuffer vb(16);
    uint8_t *mem = vb.Lock();
    ASSERT_NE(mem, nullptr);
    // The values run from 0 to 45, all different, so a shifted or partial upload shows in the
    // comparison.
    for (int i = 0; i < 16; ++i)
        mem[i] = (uint8_t)(i * 3);
    vb.Unlock();

    uint8_t back[16] = {};
    // The read below takes its data from whatever is bound here, so it checks GL's storage and not
    // the memory copy. That copy stays readable after Unlock, as mem is used again in the memcmp.
    glBindBuffer(GL_ARRAY_BUFFER, vb.GetVbo());
    glGetBufferSubData(GL_ARRAY_BUFFER, 0, 16, back);
    EXPECT_EQ(0, memcmp(back, mem, 16));
    GLint usage = 0;
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_USAGE, &usage);
    EXPECT_EQ(usage, GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

TEST_F(VertexBufferTest, InterleavedStreamSharesOneStrideAndTheLastLocation)
{
    VertexDeclaration lines(VertexStream{{VertexType::Vec3, VertexUsage::Position},
                                         {VertexType::Vec4, VertexUsage::Color}});
    // Two vertices of 28 bytes each: three floats of position (12) and four of colour (16).
    VertexBuffer vb(28 * 2);
    vb.Unlock();
    // Chosen to differ from the element order 0 and 1, so that a location mixed up with an element
    // number is noticed.
    GLuint const pos = 3, col = 5;
    lines.SetStream(&vb, ShaderAttrib(VertexUsage::Position, 0, pos), ShaderAttrib(VertexUsage::Color, 0, col));

    EXPECT_EQ(AttribInt(pos, GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_TRUE);
    EXPECT_EQ(AttribInt(pos, GL_VERTEX_ATTRIB_ARRAY_STRIDE), 28);
    EXPECT_EQ(AttribInt(pos, GL_VERTEX_ATTRIB_ARRAY_SIZE), 3);
    EXPECT_EQ(AttribOffset(pos), 0u);
    EXPECT_EQ(AttribInt(col, GL_VERTEX_ATTRIB_ARRAY_STRIDE), 28);
    EXPECT_EQ(AttribInt(col, GL_VERTEX_ATTRIB_ARRAY_SIZE), 4);
    // Colour follows the position's three floats: 3 * 4 = 12.
    EXPECT_EQ(AttribOffset(col), 12u);
    EXPECT_EQ(AttribInt(col, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING), (GLint)vb.GetVbo());
    // The buffer stays bound.
    GLint bound = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, (GLint)vb.GetVbo());

    // Both elements of the stream carry the colour's location...
    EXPECT_EQ(lines.GetElement(0).m_reg, (int)col);
    EXPECT_EQ(lines.GetElement(1).m_reg, (int)col);
    // ...so Unbind disables that one location.
    lines.Unbind();
    EXPECT_EQ(AttribInt(col, GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_FALSE);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
}

TEST_F(VertexBufferTest, SeparateStreamsEachGetTheirOwnBuffer)
{
    VertexDeclaration tiles(VertexStream{{VertexType::Vec3, VertexUsage::Position}},
                            VertexStream{{VertexType::Vec2, VertexUsage::TexCoord}});
    // Three vertices in each buffer: 3 * 12 bytes of positions and 3 * 8 bytes of texture
    // coordinates.
    VertexBuffer positions(36), texcoords(24);
    positions.Unlock();
    texcoords.Unlock();
    // No stream number is passed: the usage and index in the ShaderAttrib select the element, and
    // with it the stream this buffer feeds.
    tiles.SetStream(&positions, ShaderAttrib(VertexUsage::Position, 0, 1));
    tiles.SetStream(&texcoords, ShaderAttrib(VertexUsage::TexCoord, 0, 2));
    // Strides count only the stream's own elements, 12 and 8 rather than a shared 20, and offsets
    // start again at 0 in the second stream.
    EXPECT_EQ(AttribInt(1, GL_VERTEX_ATTRIB_ARRAY_STRIDE), 12);
    EXPECT_EQ(AttribInt(2, GL_VERTEX_ATTRIB_ARRAY_STRIDE), 8);
    EXPECT_EQ(AttribOffset(2), 0u);
    EXPECT_EQ(AttribInt(1, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING), (GLint)positions.GetVbo());
    EXPECT_EQ(AttribInt(2, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING), (GLint)texcoords.GetVbo());
    // One call covers both streams, since each has its own location recorded.
    tiles.Unbind();
    EXPECT_EQ(AttribInt(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_FALSE);
    EXPECT_EQ(AttribInt(2, GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_FALSE);
}

TEST_F(VertexBufferTest, ComponentTypesPickTheirPointerCall)
{
    // The elements take 4, 4 and 8 bytes, which puts them at offsets 0, 4 and 8 with a stride of
    // 16.
    VertexDeclaration decl(VertexStream{{VertexType::U8Vec4, VertexUsage::Color},
                                        {VertexType::I16Vec2, VertexUsage::TexCoord},
                                        {VertexType::Vec2, VertexUsage::Position}});
    VertexBuffer vb(16 * 3);
    vb.Unlock();
    decl.SetStream(&vb, ShaderAttrib(VertexUsage::Color, 0, 1), ShaderAttrib(VertexUsage::TexCoord, 0, 2),
                   ShaderAttrib(VertexUsage::Position, 0, 3),
                   // No location: found, but nothing pointed or enabled.
                   ShaderAttrib(VertexUsage::Position, 0, (uint32_t)-1));

    // Colour bytes are normalised, so 255 reaches the shader as 1.0; the shorts below keep their
    // integer values.
    EXPECT_EQ(AttribInt(1, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED), GL_TRUE);
    EXPECT_EQ(AttribInt(1, GL_VERTEX_ATTRIB_ARRAY_TYPE), GL_UNSIGNED_BYTE);
    EXPECT_EQ(AttribInt(2, GL_VERTEX_ATTRIB_ARRAY_TYPE), GL_SHORT);
    EXPECT_EQ(AttribInt(2, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED), GL_FALSE);
    EXPECT_EQ(AttribOffset(2), 4u);
    EXPECT_EQ(AttribInt(3, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED), GL_FALSE);
    EXPECT_EQ(AttribOffset(3), 8u);
    for (GLuint loc : {1u, 2u, 3u})
        EXPECT_EQ(AttribInt(loc, GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_TRUE) << loc;
    // The integer entry point exists from GL 3.0 on; a 2.1 driver gets the
    // float one.
    if (glVertexAttribIPointer)
    {
        EXPECT_EQ(AttribInt(2, GL_VERTEX_ATTRIB_ARRAY_INTEGER), GL_TRUE);
    }
    // The last attribute set the stream's regs to "none": Unbind leaves the
    // arrays enabled.
    decl.Unbind();
    // Attribute state belongs to the context and not to the declaration, so the arrays left
    // enabled here are switched off by hand below.
    EXPECT_EQ(AttribInt(3, GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_TRUE);
    for (GLuint loc : {1u, 2u, 3u})
        glDisableVertexAttribArray(loc);
}

// Takes positions straight as clip coordinates, so no matrix has to be set, and paints pure red,
// so one channel tells drawn from background.
char const *const kFlat =
    "[vert.glsl]\n"
    "#version 130\n"
    "in vec2 in_Position;\n"
    "void main()\n"
    "{\n"
    "    gl_Position = vec4(in_Position, 0.0, 1.0);\n"
    "}\n"
    "[frag.glsl]\n"
    "#version 130\n"
    "void main()\n"
    "{\n"
    "    gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0);\n"
    "}\n";

TEST_F(VertexBufferTest, DrawsTrianglesFromVertexZero)
{
    // The left half of the screen, two triangles wound so they survive the
    // default culling.
    float const quad[] = {-1, 1, -1, -1, 0, -1, -1, 1, 0, -1, 0, 1};
    VertexBuffer vb(sizeof(quad));
    memcpy(vb.Lock(), quad, sizeof(quad));
    vb.Unlock();
    VertexDeclaration decl(VertexStream{{VertexType::Vec2, VertexUsage::Position}});
    Shader *shader = Shader::Create(kFlat);

    // The draw tick clears the frame, so it has to run before the drawing and not after it.
    Ticker::RunDrawTick(); // cleared
    shader->Bind();
    decl.SetStream(&vb, shader->GetAttribLocation(VertexUsage::Position, 0));
    // The count is in primitives: 2 triangles use all 6 vertices.
    decl.Draw(PrimitiveType::Triangles, 2);
    decl.Unbind();
    shader->Unbind();

    FrameCapture frame = test::CaptureFrame("left-half");
    // The first pixel lies in the lower left triangle and the second in the upper right one, so
    // losing either is noticed. x = 330 is just past the middle at 320 and must keep the
    // background's red, 0.1 * 255 + 0.5 = 26.
    EXPECT_EQ(frame.Pixel(10, 240)[0], 255);
    EXPECT_EQ(frame.Pixel(310, 10)[0], 255);
    EXPECT_EQ(frame.Pixel(330, 240)[0], (uint8_t)(0.1f * 255 + 0.5f));
}

TEST_F(VertexBufferTest, QuadsDrawTheSamePixelsAsGlQuadsAndFromIndices)
{
    // Three quads, corners round each, wound counter-clockwise; quad 0 (the
    // left third) is left out.
    float const quads[] = {
        -1.0f, -1.0f, -0.4f, -1.0f, -0.4f, 1.0f, -1.0f, 1.0f, // 0
        -0.2f, -1.0f, 0.2f, -1.0f, 0.2f, 0.0f, -0.2f, 0.0f,   // 1: bottom middle
        0.4f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.4f, 1.0f,       // 2: top right
    };
    VertexBuffer vb(sizeof(quads));
    memcpy(vb.Lock(), quads, sizeof(quads));
    vb.Unlock();
    VertexDeclaration decl(VertexStream{{VertexType::Vec2, VertexUsage::Position}});
    Shader *shader = Shader::Create(kFlat);

    // Everything but the index mode is the same in both runs, so a differing pixel can only come
    // from how the quads are turned into primitives.
    auto draw = [&](bool native, char const *name) {
        QuadIndices indices(native);
        Ticker::RunDrawTick(); // cleared
        shader->Bind();
        // Three quads although two are drawn: the draw starts at quad 1, so it reaches up to the
        // end of quad 2.
        indices.Bind(3);
        decl.SetStream(&vb, shader->GetAttribLocation(VertexUsage::Position, 0));
        // First quad 1, count 2: vertices 4 to 11 of the buffer.
        decl.DrawQuads(indices, 1, 2);
        decl.Unbind();
        indices.Unbind();
        shader->Unbind();
        return test::CaptureFrame(name);
    };
    FrameCapture native = draw(true, "quads-native");
    FrameCapture indexed = draw(false, "quads-indexed");

    EXPECT_EQ(test::DifferingPixels(native, indexed), 0);
    EXPECT_EQ(indexed.Pixel(100, 240)[0], (uint8_t)(0.1f * 255 + 0.5f)) << "quad 0 is not drawn";
    // Rows from the top.
    EXPECT_EQ(indexed.Pixel(260, 470)[0], 255) << "quad 1, both triangles";
    // Quad 1 covers columns 256 to 384 and rows 240 to 480. This pixel and the one before sit near
    // opposite corners, on different sides of either diagonal, so each tests another triangle. The
    // two pixels in quad 2 are placed the same way.
    EXPECT_EQ(indexed.Pixel(380, 250)[0], 255);
    // Right above quad 1, between the other two: a quad drawn too tall or with wrong corners would
    // colour it.
    EXPECT_EQ(indexed.Pixel(320, 100)[0], (uint8_t)(0.1f * 255 + 0.5f));
    EXPECT_EQ(indexed.Pixel(500, 180)[0], 255) << "quad 2";
    EXPECT_EQ(indexed.Pixel(620, 20)[0], 255);
}

TEST_F(VertexBufferTest, BufferDyingOnTheGameThreadIsFreedInTheNextDrawPass)
{
    // Never deleted here: the ticker owns it once it exists and deletes it in a game tick.
    test::HoldsBuffer *holder = new test::HoldsBuffer();
    // The name is kept on its own because the holder and its buffer are gone by the time it is
    // checked.
    GLuint vbo = holder->m_buffer->GetVbo();
    ASSERT_TRUE(glIsBuffer(vbo));
    Ticker::RunGameTick(); // inserted

    Ticker::Shutdown();
    Ticker::RunGameTick(); // scheduled
    Ticker::RunGameTick(); // deleted, on the "game thread"
    EXPECT_EQ(Ticker::EntityCount(), 0);
    // Deleting inside a game tick only queues the GL name. It stays a valid buffer until a draw
    // tick, where GL calls may be made, gives it back.
    EXPECT_EQ(GpuRelease::PendingCount(), 1);
    EXPECT_TRUE(glIsBuffer(vbo));

    Ticker::RunDrawTick();
    EXPECT_EQ(GpuRelease::PendingCount(), 0);
    EXPECT_FALSE(glIsBuffer(vbo));
}

TEST_F(VertexBufferTest, BufferDyingOnTheMainThreadIsFreedAtOnce)
{
    VertexBuffer *vb = new VertexBuffer(8);
    vb->Unlock();
    GLuint vbo = vb->GetVbo();
    // Deleted outside any tick, so the name skips the queue: nothing is pending and no draw tick
    // is needed.
    delete vb;
    EXPECT_EQ(GpuRelease::PendingCount(), 0);
    EXPECT_FALSE(glIsBuffer(vbo));
}

} // namespace

// Vertex buffers and declarations on real GL: the upload, the attribute
// state SetStream leaves, drawing (quads both ways), and buffers that die on
// the game thread.
// The calls each of these makes are checked on the GL recorder in
// tests/unit/vertexbuffer_test.cpp; the cases of both staged alike are in
// tests/support/vertexscenarios.h.
#include <gtest/gtest.h>

#include <cstring>

#include "frames.h"
#include "glcontext.h"
#include "gpu/quadindices.h"
#include "gpu/shader.h"
#include "gpu/vertexbuffer.h"
#include "gpu/vertexdeclaration.h"
#include "logcapture.h"
#include "ticker.h"
#include "tickerdrain.h"
#include "vertexscenarios.h"

using namespace qub;

namespace
{

// Puts vertex data into GL buffers, describes it with declarations and checks the result by
// reading back buffer contents, attribute state or pixels. Some tests pass lambdas to shared
// scenarios, which call them at set stages; the others build their own buffers. A drawing test
// follows one path: fill the locked memory, unlock to upload, bind a shader, set the stream at
// that shader's location, draw, then unbind and capture the frame.
class VertexBufferTest : public test::GlTest
{
protected:
    // A ticker that does not drain fails the test here, even when its own checks passed.
    void TearDown() override { EXPECT_TRUE(test::DrainTicker()); }
};

// Reads what the driver holds for an attribute location, so the tests compare with GL's state and
// not with the arguments that were passed.
GLint AttribInt(GLuint loc, GLenum what)
{
    GLint v = 0;
    glGetVertexAttribiv(loc, what, &v);
    return v;
}

// With a buffer bound, the attribute "pointer" GL stores is really a byte offset into that buffer,
// hence the cast to an integer.
uintptr_t AttribOffset(GLuint loc)
{
    void *p = nullptr;
    glGetVertexAttribPointerv(loc, GL_VERTEX_ATTRIB_ARRAY_POINTER, &p);
    return (uintptr_t)p;
}

TEST_F(VertexBufferTest, UnlockUploadsTheMemoryCopy)
{
    test::scenario::UnlockUploadsTheMemoryCopy{
        .uploaded =
            [](VertexBuffer const &vb, uint8_t const *mem) {
                // Starts as zeros and is filled from GL's copy, so the comparison covers what was
                // uploaded and not just the memory it came from.
                uint8_t back[16] = {};
                glBindBuffer(GL_ARRAY_BUFFER, vb.GetVbo());
                glGetBufferSubData(GL_ARRAY_BUFFER, 0, 16, back);
                EXPECT_EQ(0, memcmp(back, mem, 16));
                GLint usage = 0;
                glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_USAGE, &usage);
                EXPECT_EQ(usage, GL_STATIC_DRAW);
                // The readback needed its own binding; it is cleared so that it does not carry
                // over into the rest of the scenario.
                glBindBuffer(GL_ARRAY_BUFFER, 0);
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
                EXPECT_EQ(AttribInt(pos, GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_TRUE);
                // Three position floats take 12 bytes and four colour floats 16, so both
                // attributes step by 28 and the colour starts at byte 12.
                EXPECT_EQ(AttribInt(pos, GL_VERTEX_ATTRIB_ARRAY_STRIDE), 28);
                EXPECT_EQ(AttribInt(pos, GL_VERTEX_ATTRIB_ARRAY_SIZE), 3);
                EXPECT_EQ(AttribOffset(pos), 0u);
                EXPECT_EQ(AttribInt(col, GL_VERTEX_ATTRIB_ARRAY_STRIDE), 28);
                EXPECT_EQ(AttribInt(col, GL_VERTEX_ATTRIB_ARRAY_SIZE), 4);
                EXPECT_EQ(AttribOffset(col), 12u);
                // GL records this buffer per attribute when the pointer is set. The binding
                // queried next is the context's current one, which could differ.
                EXPECT_EQ(AttribInt(col, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING), (GLint)vb.GetVbo());
                // The buffer stays bound.
                GLint bound = 0;
                glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
                EXPECT_EQ(bound, (GLint)vb.GetVbo());
            },
        .unbound =
            [&] {
                EXPECT_EQ(AttribInt(col, GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_FALSE);
                GLint bound = 0;
                glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
                EXPECT_EQ(bound, 0);
            },
    }.Run();
}

TEST_F(VertexBufferTest, SeparateStreamsEachGetTheirOwnBuffer)
{
    VertexDeclaration tiles(VertexStream{{VertexType::Vec3, VertexUsage::Position}},
                            VertexStream{{VertexType::Vec2, VertexUsage::TexCoord}});
    // Room for three vertices in each: 3 * 12 bytes of positions and 3 * 8 of texture coordinates.
    // Nothing is drawn, so the contents do not matter.
    VertexBuffer positions(36), texcoords(24);
    positions.Unlock();
    texcoords.Unlock();
    // The attributes are built by hand with locations 1 and 2, so no shader is needed.
    tiles.SetStream(&positions, ShaderAttrib(VertexUsage::Position, 0, 1));
    tiles.SetStream(&texcoords, ShaderAttrib(VertexUsage::TexCoord, 0, 2));
    EXPECT_EQ(AttribInt(1, GL_VERTEX_ATTRIB_ARRAY_STRIDE), 12);
    EXPECT_EQ(AttribInt(2, GL_VERTEX_ATTRIB_ARRAY_STRIDE), 8);
    // Offsets restart with each stream: the texture coordinates begin at 0 in their own buffer,
    // not after the positions.
    EXPECT_EQ(AttribOffset(2), 0u);
    EXPECT_EQ(AttribInt(1, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING), (GLint)positions.GetVbo());
    EXPECT_EQ(AttribInt(2, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING), (GLint)texcoords.GetVbo());
    // One call disables the arrays of both streams.
    tiles.Unbind();
    EXPECT_EQ(AttribInt(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_FALSE);
    EXPECT_EQ(AttribInt(2, GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_FALSE);
}

TEST_F(VertexBufferTest, ComponentTypesPickTheirPointerCall)
{
    test::scenario::ComponentTypesPickTheirPointerCall{
        .set =
            [](VertexBuffer const &, bool integer) {
                // Normalized bytes reach the shader scaled to 0..1, while the shorts at location 2
                // keep their values. The offsets 4 and 8 show that the first two elements take
                // four bytes each.
                EXPECT_EQ(AttribInt(1, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED), GL_TRUE);
                EXPECT_EQ(AttribInt(1, GL_VERTEX_ATTRIB_ARRAY_TYPE), GL_UNSIGNED_BYTE);
                EXPECT_EQ(AttribInt(2, GL_VERTEX_ATTRIB_ARRAY_TYPE), GL_SHORT);
                EXPECT_EQ(AttribInt(2, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED), GL_FALSE);
                EXPECT_EQ(AttribOffset(2), 4u);
                EXPECT_EQ(AttribInt(3, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED), GL_FALSE);
                EXPECT_EQ(AttribOffset(3), 8u);
                for (GLuint loc : {1u, 2u, 3u})
                    EXPECT_EQ(AttribInt(loc, GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_TRUE) << loc;
                // GLEW leaves this function pointer null when the driver does not offer the call,
                // so the flag must agree with it.
                EXPECT_EQ(integer, glVertexAttribIPointer != nullptr);
                if (integer)
                {
                    // Asked only here because a driver without integer attributes does not know
                    // this query.
                    EXPECT_EQ(AttribInt(2, GL_VERTEX_ATTRIB_ARRAY_INTEGER), GL_TRUE);
                }
            },
        // Unbind leaves the arrays enabled.
        .unbound =
            [] {
                EXPECT_EQ(AttribInt(3, GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_TRUE);
                // Switched off by hand so that the enabled arrays do not outlast the scenario.
                for (GLuint loc : {1u, 2u, 3u})
                    glDisableVertexAttribArray(loc);
            },
    }.Run();
}

// Positions pass through unchanged, so the tests give them directly in clip space, -1 to 1. The
// solid red lets the red channel alone tell drawn pixels from background.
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
    // Lock hands out the memory copy; GL sees the data once Unlock uploads it.
    memcpy(vb.Lock(), quad, sizeof(quad));
    vb.Unlock();
    VertexDeclaration decl(VertexStream{{VertexType::Vec2, VertexUsage::Position}});
    Shader *shader = Shader::Create(kFlat);

    // The drawing below happens outside the ticker, after this tick, and no further tick runs
    // before the capture.
    Ticker::RunDrawTick(); // cleared
    shader->Bind();
    decl.SetStream(&vb, shader->GetAttribLocation(VertexUsage::Position, 0));
    // The count is in triangles: 2 uses the six vertices of the array.
    decl.Draw(PrimitiveType::Triangles, 2);
    decl.Unbind();
    shader->Unbind();

    FrameCapture frame = test::CaptureFrame("left-half");
    // Clip x 0 falls on column 320 of 640, so 310 is inside and 330 outside. The two red pixels
    // lie in different triangles, so losing either triangle fails the test.
    EXPECT_EQ(frame.Pixel(10, 240)[0], 255);
    EXPECT_EQ(frame.Pixel(310, 10)[0], 255);
    // Background: a clear red of 0.1 becomes 25.5, and adding 0.5 before truncation gives 26.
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

    auto draw = [&](bool native, char const *name) {
        QuadIndices indices(native);
        // Clearing before each run matters, as quads left over from the first would hide any the
        // second failed to draw.
        Ticker::RunDrawTick(); // cleared
        shader->Bind();
        // The indices must reach the last quad used, not just the number drawn: starting at quad 1
        // and drawing 2 needs 3.
        indices.Bind(3);
        decl.SetStream(&vb, shader->GetAttribLocation(VertexUsage::Position, 0));
        decl.DrawQuads(indices, 1, 2);
        decl.Unbind();
        indices.Unbind();
        shader->Unbind();
        return test::CaptureFrame(name);
    };
    FrameCapture native = draw(true, "quads-native");
    FrameCapture indexed = draw(false, "quads-indexed");

    // With the two frames equal, the pixel checks on the indexed one below hold for the native one
    // too.
    EXPECT_EQ(test::DifferingPixels(native, indexed), 0);
    // Column 100 is about -0.69 in clip space, inside quad 0, so it would be red if the first-quad
    // argument were ignored.
    EXPECT_EQ(indexed.Pixel(100, 240)[0], (uint8_t)(0.1f * 255 + 0.5f)) << "quad 0 is not drawn";
    // Rows from the top.
    EXPECT_EQ(indexed.Pixel(260, 470)[0], 255) << "quad 1, both triangles";
    // Quad 1 spans columns 256 to 384 and rows 240 to 480. This pixel and the one before sit near
    // opposite corners, one in each triangle. Row 100 below is above the quad and stays
    // background.
    EXPECT_EQ(indexed.Pixel(380, 250)[0], 255);
    EXPECT_EQ(indexed.Pixel(320, 100)[0], (uint8_t)(0.1f * 255 + 0.5f));
    // Quad 2 spans columns 448 to 640 and rows 0 to 240.
    EXPECT_EQ(indexed.Pixel(500, 180)[0], 255) << "quad 2";
    EXPECT_EQ(indexed.Pixel(620, 20)[0], 255);
}

TEST_F(VertexBufferTest, BufferDyingOnTheGameThreadIsFreedInTheNextDrawPass)
{
    // A GL context is current on one thread, so a buffer dying elsewhere cannot be deleted there.
    // Its name must remain valid after the object is gone, until a draw pass deletes it.
    test::scenario::BufferDyingOnTheGameThreadIsFreedInTheNextDrawPass{
        .made = [](GLuint vbo) { ASSERT_TRUE(glIsBuffer(vbo)); },
        .dead = [](GLuint vbo) { EXPECT_TRUE(glIsBuffer(vbo)); },
        .freed = [](GLuint vbo) { EXPECT_FALSE(glIsBuffer(vbo)); },
    }.Run();
}

TEST_F(VertexBufferTest, BufferDyingOnTheMainThreadIsFreedAtOnce)
{
    // There is no intermediate stage here: the name must already be invalid when the scenario
    // calls back.
    test::scenario::BufferDyingOnTheMainThreadIsFreedAtOnce{
        .freed = [](GLuint vbo) { EXPECT_FALSE(glIsBuffer(vbo)); },
    }.Run();
}

} // namespace

// Tile sets on GL: the upload in the first draw tick (what reaches the
// texture, with and without the power-of-two copy), BlitTile's geometry
// once ready, binding, and the texture of a dying tile set going back in
// the next draw pass. The calls of the upload and of the release are
// counted on the GL recorder in tests/unit/tileset_test.cpp; both are staged
// for the two in tests/support/drawscenarios.h.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "drawscenarios.h"
#include "logcapture.h"
#include "printers.h"
#include "scenetesting.h"
#include "texture.h"

using namespace qub;
using test::Fill;

namespace
{

class TileSetTest : public test::GlTest
{
protected:
    TileSetTest() : m_data("tileset-gl") {}
    void TearDown() override { EXPECT_TRUE(test::DrainTicker()); }

    // Runs the tile set's first draw tick.
    static void Upload()
    {
        Ticker::RunGameTick();
        Ticker::RunDrawTick();
    }

    // The level-0 texels of the bound texture, RGBA.
    static std::vector<uint8_t> Texels(Texture const *t)
    {
        std::vector<uint8_t> out((size_t)(t->GetSize().x * t->GetSize().y * 4));
        glBindTexture(GL_TEXTURE_2D, t->GetName());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        return out;
    }

    test::ProjectData m_data;
};

TEST_F(TileSetTest, TheFirstDrawTickUploadsOnceAndGivesTheImageBack)
{
    test::scenario::TheFirstDrawTickUploadsOnceAndGivesTheImageBack{
        .write = [&](std::string const &name, test::Bytes const &png) { m_data.Write(name, png); },
        .uploaded =
            [](Texture const *t, std::vector<uint8_t> const &texels) {
                GLint filter = 0;
                glBindTexture(GL_TEXTURE_2D, t->GetName());
                glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
                EXPECT_EQ(filter, GL_NEAREST);
                glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
                EXPECT_EQ(filter, GL_NEAREST);
                EXPECT_EQ(Texels(t), texels);
            },
        .again = [](Texture const *t, std::vector<uint8_t> const &texels) { EXPECT_EQ(Texels(t), texels); },
    }.Run();
}

TEST_F(TileSetTest, PowerOfTwoImagesArriveWhole)
{
    // 2 x 2: uploaded from the image's own pixels.
    m_data.Write("tileset-pot.png", test::Picture(2, 2, {{0, 0, 1, 2, 10, 20, 30, 255}, {1, 0, 1, 2, 40, 50, 60, 70}}));
    TileSet *pot = new TileSet("tileset-pot.png");
    Upload();
    std::vector<uint8_t> want = {10, 20, 30, 255, 40, 50, 60, 70, 10, 20, 30, 255, 40, 50, 60, 70};
    EXPECT_EQ(Texels(pot->GetTexture()), want);
}

// A driver's error from other GL work, still unread when the set uploads,
// is not blamed on the set's texture.
TEST_F(TileSetTest, AnEarlierGlErrorIsNotBlamedOnTheUpload)
{
    m_data.Write("tileset-earlier.png", test::Picture(2, 2, {{0, 0, 2, 2, 10, 20, 30, 255}}));
    TileSet *ts = new TileSet("tileset-earlier.png");
    Ticker::RunGameTick();
    test::LogCapture log;
    QUB_GL(Enable, (GLenum)0x1234); // no such capability
    Ticker::RunDrawTick();
    ASSERT_TRUE(ts->IsReady());
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"WARN: GL error 0x0500 left by earlier GL work, before the "
                                                     "texture of tileset-earlier.png\n"}));
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(TileSetTest, NarrowTexturesOfOneAndThreeBytesAPixelKeepTheirRows)
{
    // Rows of 6 and 2 bytes: GL's default row alignment of 4 would read
    // the second row from the wrong place (and past the end of the block).
    Texture rgb(ivec2(2, 2), PixelFormat::Rgb8);
    uint8_t const rgb_pixels[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    rgb.Upload(rgb_pixels);
    std::vector<uint8_t> want = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255};
    EXPECT_EQ(Texels(&rgb), want);

    Texture red(ivec2(2, 2), PixelFormat::R8);
    uint8_t const red_pixels[] = {10, 20, 30, 40};
    red.Upload(red_pixels);
    want = {10, 0, 0, 255, 20, 0, 0, 255, 30, 0, 0, 255, 40, 0, 0, 255};
    EXPECT_EQ(Texels(&red), want);

    GLint align = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &align);
    EXPECT_EQ(align, 4);
}

// Signed area of a triangle: positive when wound counter-clockwise.
float Winding(float const *v, int first)
{
    float const *a = v + 3 * first, *b = a + 3, *c = a + 6;
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

TEST_F(TileSetTest, BlitTileCoversPositionPlusSizeTimesScale)
{
    // 160 x 40 in a 256 x 64 texture, as the game's sheet.
    m_data.Write("tileset-sheet.png", test::Picture(160, 40, {}));
    TileSet *ts = new TileSet("tileset-sheet.png");
    int twenty = ts->AddTile(ibox2(0, 0, 20, 20));
    int fifteen = ts->AddTile(ibox2(20, 20, 35, 35));
    Upload();
    ASSERT_TRUE(ts->IsReady());

    // The plain case, float by float.
    float v[18], t[12];
    ts->BlitTile(twenty, vec3(0, 0, 5), vec2(1, 1), v, t);
    float const ds = 0.078125f, dt = 0.3125f;
    float const s0 = ds / 128, s1 = s0 + ds * 63 / 64, t0 = dt / 128, t1 = t0 + dt * 63 / 64;
    float const want_v[18] = {20, 20, 5, 0, 20, 5, 20, 0, 5, 20, 0, 5, 0, 20, 5, 0, 0, 5};
    float const want_t[12] = {s1, t0, s0, t0, s1, t1, s1, t1, s0, t0, s0, t1};
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(v[i], want_v[i]) << "vertex float " << i;
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(t[i], want_t[i]) << "texture float " << i;

    // Every case: the rectangle covered, and which way the image runs.
    struct Case
    {
        int id;
        vec3 pos;
        vec2 scale;
        float x0, x1, y0, y1; // covered, x0 < x1, y0 < y1
        bool mirror_x, mirror_y;
    } const cases[] = {
        {twenty, vec3(0, 0, 5), vec2(1, 1), 0, 20, 0, 20, false, false},
        {twenty, vec3(3, -4, 0), vec2(2, 3), 3, 43, -4, 56, false, false},
        // 15 * 0.5 = 7.5 truncates to 7.
        {fifteen, vec3(0, 0, 0), vec2(0.5f, 0.5f), 0, 7, 0, 7, false, false},
        {fifteen, vec3(0, 0, 0), vec2(-0.5f, 0.5f), -7, 0, 0, 7, true, false},
        // Negative scale: extends the other way, mirrored.
        {twenty, vec3(10, 0, 0), vec2(-1, 1), -10, 10, 0, 20, true, false},
        {twenty, vec3(0, 10, 0), vec2(1, -1), 0, 20, -10, 10, false, true},
        {twenty, vec3(10, 10, 0), vec2(-1, -1), -10, 10, -10, 10, true, true},
    };
    for (Case const &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "scale (" << c.scale.x << ", " << c.scale.y << ")");
        ts->BlitTile(c.id, c.pos, c.scale, v, t);
        vec4 r = ts->GetTileTexRect(c.id);
        float w = r.z - r.x, h = r.w - r.y;
        // Texture coordinates at the left and right, top and bottom edges.
        float left = c.mirror_x ? r.z - w / 128 : r.x + w / 128;
        float right = c.mirror_x ? r.x + w / 128 : r.z - w / 128;
        float top = c.mirror_y ? r.w - h / 128 : r.y + h / 128;
        float bottom = c.mirror_y ? r.y + h / 128 : r.w - h / 128;
        for (int k = 0; k < 6; ++k)
        {
            float x = v[3 * k], y = v[3 * k + 1];
            EXPECT_TRUE(x == c.x0 || x == c.x1) << "vertex " << k << " x " << x;
            EXPECT_TRUE(y == c.y0 || y == c.y1) << "vertex " << k << " y " << y;
            EXPECT_EQ(v[3 * k + 2], c.pos.z);
            EXPECT_NEAR(t[2 * k], x == c.x0 ? left : right, 1e-6f) << "vertex " << k;
            EXPECT_NEAR(t[2 * k + 1], y == c.y1 ? top : bottom, 1e-6f) << "vertex " << k;
        }
        // Both triangles counter-clockwise, together the whole rectangle.
        float area = (c.x1 - c.x0) * (c.y1 - c.y0);
        EXPECT_FLOAT_EQ(Winding(v, 0), area);
        EXPECT_FLOAT_EQ(Winding(v, 3), area);
    }
}

TEST_F(TileSetTest, BindEnablesTexturingWithTheTileSetsTexture)
{
    m_data.Write("tileset-bind.png", test::Picture(8, 8, {}));
    TileSet *ts = new TileSet("tileset-bind.png");
    Upload();
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    ts->Bind();
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ((GLuint)bound, ts->GetTexture()->GetName());
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    glDisable(GL_TEXTURE_2D);
}

TEST_F(TileSetTest, ADyingTileSetsTextureGoesInTheNextDrawPass)
{
    test::scenario::ADyingTileSetsTextureGoesInTheNextDrawPass{
        .write = [&](std::string const &name, test::Bytes const &png) { m_data.Write(name, png); },
        .made = [](GLuint name) { ASSERT_TRUE(glIsTexture(name)); },
        .dead = [](GLuint name) { EXPECT_TRUE(glIsTexture(name)); },
        .deleted = [](GLuint name) { EXPECT_FALSE(glIsTexture(name)); },
    }.Run();
}

} // namespace

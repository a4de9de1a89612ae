// Tile sets without GL: texture sizes, tile rectangles, grid cutting, the
// state before the first draw tick, giving the image back when dying
// unuploaded, and the texture format table; on the GL recorder, the calls
// of the upload and of the release. What reaches the texture and BlitTile's
// geometry are in tests/gl/tileset_test.cpp; the upload and the release are
// staged for both in tests/support/drawscenarios.h.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "drawscenarios.h"
#include "glrecording.h"
#include "gpu/gl.h"
#include "gpu/glrecorder.h"
#include "image/image.h"
#include "imagefixtures.h"
#include "logcapture.h"
#include "printers.h"
#include "texture.h"
#include "ticker.h"
#include "tickerdrain.h"
#include "tileset.h"

using namespace qub;

namespace
{

// Tests create tile sets with new and never delete them: the ticker holds them, and TearDown ticks
// until they are gone. Each test therefore starts from a reset ticker and its own data
// directories.
class TileSetTest : public testing::Test
{
protected:
    TileSetTest() : m_dirs("tileset") {}

    void SetUp() override { Ticker::ResetForTest(); }

    // Runs before the fixture's members are destroyed, so the data directories still exist while
    // the remaining tile sets die.
    void TearDown() override { EXPECT_TRUE(test::DrainGameTicks(8)); }

    // A transparent RGBA picture of that size in the first data directory.
    std::string Picture(int w, int h)
    {
        // The name depends on the size alone, so a second call with the same size rewrites the
        // same file and returns the same name. The GetName check below relies on that.
        std::string name = "sheets/" + std::to_string(w) + "x" + std::to_string(h) + ".png";
        m_dirs.Write(0, name, test::MakeRgbaPng((uint32_t)w, (uint32_t)h, std::vector<uint8_t>((size_t)(w * h * 4), 0)));
        return name;
    }

    test::DataDirs m_dirs;
};

TEST(TileSetSizesTest, TextureSidesAreTheNextPowerOfTwo)
{
    struct Case
    {
        int image, texture;
    } const cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {20, 32}, {40, 64}, {128, 128},
                       {160, 256}, {256, 256}, {257, 512}, {16384, 16384}};
    // Each pair is tried on both axes with the other side at 1, which must stay 1, so width and
    // height are rounded separately. 0 stays 0, an exact power is kept, and 257 goes up to 512.
    for (Case c : cases)
    {
        EXPECT_EQ(TileSet::TextureSizeFor(ivec2(c.image, 1)), ivec2(c.texture, 1)) << c.image;
        EXPECT_EQ(TileSet::TextureSizeFor(ivec2(1, c.image)), ivec2(1, c.texture)) << c.image;
    }
}

TEST_F(TileSetTest, TilesAddressTheImageInTheTopLeftOfTheTexture)
{
    TileSet *ts = new TileSet(Picture(160, 40).c_str());
    EXPECT_STREQ(ts->GetName(), ("<tileset> " + Picture(160, 40)).c_str());
    EXPECT_EQ(ts->DrawGroup(), 5);
    EXPECT_EQ(ts->GetImageSize(), ivec2(160, 40));
    EXPECT_EQ(ts->GetTextureSize(), ivec2(256, 64));
    // Without a size or count the constructor cuts no tiles, so the ids handed out by AddTile
    // start at 0.
    EXPECT_EQ(ts->GetTileCount(), 0);

    EXPECT_EQ(ts->AddTile(ibox2(0, 0, 20, 20)), 0);
    // Boxes are given by two corners, not by corner and size: 140..160 by 20..40 is a 20 x 20
    // tile.
    EXPECT_EQ(ts->AddTile(ibox2(140, 20, 160, 40)), 1);
    EXPECT_EQ(ts->AddTile(ibox2(0, 0, 15, 15)), 2);
    ASSERT_EQ(ts->GetTileCount(), 3);
    // Coordinates are divided by the texture's size, not the image's: 20 / 256 = 0.078125 and 20 /
    // 64 = 0.3125. Powers of two divide exactly here, so the floats can be compared without a
    // tolerance.
    EXPECT_EQ(ts->GetTileTexRect(0), vec4(0.0f, 0.0f, 0.078125f, 0.3125f));
    // The image's bottom right corner lands at 160 / 256 = 40 / 64 = 0.625, not at 1, because the
    // rest of the texture is padding.
    EXPECT_EQ(ts->GetTileTexRect(1), vec4(0.546875f, 0.3125f, 0.625f, 0.625f));
    EXPECT_EQ(ts->GetTileSize(1), ivec2(20, 20));
    EXPECT_EQ(ts->GetTileSize(2), ivec2(15, 15));
}

TEST_F(TileSetTest, GridsAreCutRowByRowFromTheTopLeft)
{
    struct Case
    {
        int w, h;
        // Both are constructor arguments, where zero stands for not given; the two fields after
        // them are the expected results.
        ivec2 size, count;
        int tiles;
        ivec2 tile_size;
    } const cases[] = {
        // The font: 16 x 16 cells of image size / 16.
        {128, 128, ivec2(0, 0), ivec2(16, 16), 256, ivec2(8, 8)},
        {112, 112, ivec2(0, 0), ivec2(16, 16), 256, ivec2(7, 7)},
        // No count: cells of 32 x 32, as many as fit.
        {100, 50, ivec2(0, 0), ivec2(0, 0), 3, ivec2(32, 32)},
        // No count, cells larger than the image: one cell anyway.
        {32, 32, ivec2(64, 64), ivec2(0, 0), 1, ivec2(64, 64)},
        // A count on one axis only counts as none.
        {100, 50, ivec2(25, 25), ivec2(2, 0), 8, ivec2(25, 25)},
        // A count wins over a size.
        {100, 50, ivec2(7, 7), ivec2(4, 2), 8, ivec2(25, 25)},
    };
    for (Case const &c : cases)
    {
        TileSet *ts = new TileSet(Picture(c.w, c.h).c_str(), c.size, c.count);
        EXPECT_EQ(ts->GetTileCount(), c.tiles) << c.w << "x" << c.h;
        // All cells share one size, and what is left over at the edges is dropped: 100 x 50 in
        // cells of 32 gives 3 columns and 1 row, leaving 4 and 18 pixels unused.
        for (int id = 0; id < ts->GetTileCount(); ++id)
            EXPECT_EQ(ts->GetTileSize(id), c.tile_size) << c.w << "x" << c.h << " tile " << id;
    }

    TileSet *font = new TileSet(Picture(128, 128).c_str(), ivec2(0, 0), ivec2(16, 16));
    // Fatal on a mismatch, since the lines below index tiles up to 255.
    ASSERT_EQ(font->GetTileCount(), 256);
    // 'A' is column 1 of row 4.
    EXPECT_EQ(font->GetTileTexRect(65), vec4(8 / 128.0f, 32 / 128.0f, 16 / 128.0f, 40 / 128.0f));
    // 255 = 15 * 16 + 15, the last column of the last row. Its cell starts at 15 * 8 = 120 and
    // ends on the edge of a texture that has no padding.
    EXPECT_EQ(font->GetTileTexRect(255), vec4(120 / 128.0f, 120 / 128.0f, 1.0f, 1.0f));

    // Zeros passed explicitly still ask for a grid, of 32 x 32 cells, unlike the constructor call
    // with the name alone, which cuts nothing. Tile 2 spans x 64..96 and y 0..32.
    TileSet *three = new TileSet(Picture(100, 50).c_str(), ivec2(0, 0), ivec2(0, 0));
    ASSERT_EQ(three->GetTileCount(), 3);
    // 100 x 50 has a 128 x 64 texture.
    EXPECT_EQ(three->GetTileTexRect(2), vec4(0.5f, 0.0f, 0.75f, 0.5f));
}

TEST_F(TileSetTest, BeforeItsFirstDrawTickATileSetDrawsNothing)
{
    TileSet *ts = new TileSet(Picture(160, 40).c_str());
    ts->AddTile(ibox2(0, 0, 20, 20));
    EXPECT_FALSE(ts->IsReady());
    EXPECT_EQ(ts->GetTexture(), nullptr);

    // Room for six vertices, with three position and two texture coordinates each.
    float v[18], t[12];
    // Filled with a value BlitTile should not leave behind, so the zeros found later prove that it
    // wrote every element instead of skipping the arrays.
    for (float &f : v)
        f = 99.0f;
    for (float &f : t)
        f = 99.0f;
    ts->BlitTile(0, vec3(10, 20, 5), vec2(1, 1), v, t);
    for (float f : v)
        EXPECT_EQ(f, 0.0f);
    for (float f : t)
        EXPECT_EQ(f, 0.0f);

    // Cleared right before Bind, so the total covers that one call.
    Gl::ResetCounts();
    ts->Bind();
    EXPECT_EQ(Gl::TotalCount(), 0);
}

TEST_F(TileSetTest, ATileSetThatDiesUnuploadedGivesItsImageBack)
{
    std::string name = Picture(64, 32);
    // The test keeps its own reference, so the image outlives the tile set and its count can still
    // be read at the end.
    Image *mine = Image::Create(name.c_str());
    int before = mine->RefCount();

    new TileSet(name.c_str());
    // The tile set shares the image already loaded under that name and adds exactly one reference.
    EXPECT_EQ(mine->RefCount(), before + 1);
    // Only game ticks run in this test. A draw tick would upload the image and take the other
    // release path.
    Ticker::RunGameTick();
    Gl::ResetCounts();
    // Shutdown alone does not finish the job here; the entity count is read after two more game
    // ticks.
    Ticker::Shutdown();
    Ticker::RunGameTick();
    Ticker::RunGameTick();
    EXPECT_EQ(Ticker::EntityCount(), 0);
    EXPECT_EQ(mine->RefCount(), before);
    // No texture existed, so nothing went to GL or to the release queue.
    EXPECT_EQ(Gl::TotalCount(), 0);
    Image::Destroy(mine);
}

TEST(TextureFormatTableTest, EachPixelFormatHasItsUploadFormats)
{
    // Both feature sets start from the current ones and differ in one flag, so both halves of the
    // table are checked whatever the context supports.
    Gl::Features sized = Gl::GetFeatures(), unsized = sized;
    sized.m_sizedtextures = true;
    unsized.m_sizedtextures = false;
    struct Case
    {
        // An int rather than a PixelFormat, so the table can hold codes outside the enumeration:
        // -3 must give the row of 0, while 6 and 1000 give the row of 5.
        int code;
        bool sized;
        GLint internal;
        GLenum format, type;
        int bytes;
        bool swap;
    } const cases[] = {
        {0, true, 0, 0, 0, 0, false},
        {1, true, GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, 3, false},
        {2, true, GL_RGBA8, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8_REV, 4, false},
        {3, true, GL_RGBA8, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8_REV, 4, false},
        {4, true, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 4, false},
        {5, true, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, false},
        // Out of range: clamped to the nearest end.
        {-3, true, 0, 0, 0, 0, false},
        {6, true, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, false},
        {1000, true, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, false},
        // WebGL 1: unsized formats, BGRA swapped before the upload.
        {0, false, 0, 0, 0, 0, false},
        {1, false, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, 3, false},
        {2, false, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 4, false},
        {3, false, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 4, false},
        {4, false, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, 4, true},
        {5, false, GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 1, false},
        {-3, false, 0, 0, 0, 0, false},
        {1000, false, GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, 1, false},
    };
    for (Case c : cases)
    {
        TextureFormat f = TextureFormat::Of((PixelFormat)c.code, c.sized ? sized : unsized);
        EXPECT_EQ(f.m_internal, c.internal) << c.code << (c.sized ? " sized" : " unsized");
        EXPECT_EQ(f.m_format, c.format) << c.code << (c.sized ? " sized" : " unsized");
        EXPECT_EQ(f.m_type, c.type) << c.code << (c.sized ? " sized" : " unsized");
        EXPECT_EQ(f.m_bytes, c.bytes) << c.code << (c.sized ? " sized" : " unsized");
        EXPECT_EQ(f.m_swapredblue, c.swap) << c.code << (c.sized ? " sized" : " unsized");
    }
}

// Runs on the GL recorder, so the tests read back the calls and their arguments instead of pixels.
class TileSetUploadTest : public test::RecordedGlTest
{
protected:
    TileSetUploadTest() : m_dirs("tileset-upload") {}

    // Runs the tile set's first draw tick.
    static void Upload()
    {
        Ticker::RunGameTick();
        Ticker::RunDrawTick();
    }

    test::DataDirs m_dirs;
};

TEST_F(TileSetUploadTest, TheFirstDrawTickUploadsOnceAndGivesTheImageBack)
{
    test::scenario::TheFirstDrawTickUploadsOnceAndGivesTheImageBack{
        .write = [&](std::string const &name, test::Bytes const &png) { m_dirs.Write(0, name, png); },
        // Nearest filtering both ways, then the 4 x 2 texels.
        .uploaded =
            [](Texture const *, std::vector<uint8_t> const &) {
                // Int(n) counts a call's arguments from 0: for TexParameteri, 1 is the parameter
                // and 2 its value; for TexImage2D, 3 and 4 are width and height and 6 is the pixel
                // format.
                std::vector<Gl::RecordedCall> params = test::RecordedCalls(Gl::TexParameteri);
                // Fatal before indexing, though inside a lambda it leaves only the lambda, not the
                // whole test.
                ASSERT_EQ(params.size(), 2u);
                EXPECT_EQ(params[0].Int(1), GL_TEXTURE_MAG_FILTER);
                EXPECT_EQ(params[1].Int(1), GL_TEXTURE_MIN_FILTER);
                EXPECT_EQ(params[0].Int(2), GL_NEAREST);
                EXPECT_EQ(params[1].Int(2), GL_NEAREST);
                std::vector<Gl::RecordedCall> image2d = test::RecordedCalls(Gl::TexImage2D);
                ASSERT_EQ(image2d.size(), 1u);
                EXPECT_EQ(image2d[0].Int(3), 4);
                EXPECT_EQ(image2d[0].Int(4), 2);
                EXPECT_EQ(image2d[0].Int(6), GL_RGBA);
            },
    }.Run();
}

TEST_F(TileSetUploadTest, NarrowRowsAreUploadedByteAligned)
{
    // Drops whatever was recorded earlier, so the two PixelStorei calls below belong to this
    // texture.
    Gl::Recorder::ClearCalls();
    {
        // A row is 2 * 3 = 6 bytes. Under GL's default alignment of 4 the second row would be read
        // from byte 8 instead of 6, running past the 12 bytes given.
        Texture rgb(ivec2(2, 2), PixelFormat::Rgb8);
        uint8_t const pixels[12] = {};
        rgb.Upload(pixels);
    }
    std::vector<Gl::RecordedCall> store = test::RecordedCalls(Gl::PixelStorei);
    ASSERT_EQ(store.size(), 2u);
    // Alignment goes to 1 for the upload and back to 4 afterwards, so later uploads find the
    // default again.
    EXPECT_EQ(store[0].Int(1), 1);
    EXPECT_EQ(store[1].Int(1), 4);
}

TEST_F(TileSetUploadTest, ADyingTileSetsTextureGoesInTheNextDrawPass)
{
    test::scenario::ADyingTileSetsTextureGoesInTheNextDrawPass{
        .write = [&](std::string const &name, test::Bytes const &png) { m_dirs.Write(0, name, png); },
        .deleted =
            [](GLuint name) {
                std::vector<Gl::RecordedCall> gone = test::RecordedCalls(Gl::DeleteTextures);
                // One call carrying one name: the texture is neither deleted twice nor batched
                // with others.
                ASSERT_EQ(gone.size(), 1u);
                EXPECT_EQ(gone[0].m_names.Count(), 1);
                EXPECT_EQ(gone[0].m_names[0], name);
            },
    }.Run();
}

// What the driver cannot hold is said, with the file's name, and not sent;
// an upload's error is blamed on its texture, an earlier one is not.
TEST_F(TileSetUploadTest, TexturesBeyondTheDriversLimitAreRefusedAndErrorsSaid)
{
    // 100 x 20 needs a 128 x 32 texture, so its width alone breaks the limit of 64 set below; 4 x
    // 4 fits.
    m_dirs.Write(0, "upload-wide.png", test::MakeRgbaPng(100, 20, std::vector<uint8_t>(100 * 20 * 4, 0)));
    m_dirs.Write(0, "upload-fails.png", test::MakeRgbaPng(4, 4, std::vector<uint8_t>(4 * 4 * 4, 0)));
    TileSet *wide = new TileSet("upload-wide.png");
    TileSet *fails = new TileSet("upload-fails.png");
    ASSERT_NO_FATAL_FAILURE(Ticker::RunGameTick());

    // Capture starts after the game tick, so only the draw tick's lines are collected.
    test::LogCapture log;
    Gl::Recorder::SetMaxTextureSize(64);
    Gl::ResetCounts();
    // Two errors are staged: this one is already pending when the upload begins and must come out
    // as a warning, while the next is raised by TexImage2D itself and must be blamed on the
    // texture.
    Gl::Recorder::SetNextError(GL_INVALID_ENUM);
    Gl::Recorder::SetErrorOn(Gl::TexImage2D, GL_OUT_OF_MEMORY);
    Ticker::RunDrawTick();
    Gl::Recorder::SetMaxTextureSize(16384);

    EXPECT_FALSE(wide->IsReady());
    EXPECT_EQ(wide->GetTexture(), nullptr);
    // An upload error is only reported; the tile set still counts as ready, unlike the refused
    // one, which has no texture at all.
    EXPECT_TRUE(fails->IsReady());
    EXPECT_EQ(Gl::Count(Gl::TexImage2D), 1);
    std::vector<std::string> errors;
    // Keeps lines that begin with either prefix; other log output does not matter here.
    for (std::string const &line : log.Lines())
        if (line.rfind("ERROR: ", 0) == 0 || line.rfind("WARN: ", 0) == 0)
            errors.push_back(line);
    std::sort(errors.begin(), errors.end()); // the two sets tick in no set order
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "ERROR: cannot make a texture of upload-wide.png: 128 x 32 texels, more than this "
                          "driver's 64\n",
                          "ERROR: error 0x0505 uploading the texture of upload-fails.png\n",
                          "WARN: GL error 0x0500 left by earlier GL work, before the texture of "
                          "upload-fails.png\n"}));
}

} // namespace

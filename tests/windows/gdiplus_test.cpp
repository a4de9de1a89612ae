// The GDI+ codec on PNG files of every colour type and on damaged files,
// through the data directories as the game uses it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "image/gdiplusimagedata.h"
#include "imagefixtures.h"
#include "logcapture.h"

using namespace qub;
using namespace qub::test;

namespace
{

// One row of w pixels.
PngDesc Png(uint32_t w, int colour, int depth, std::vector<uint16_t> samples, Bytes plte = "", Bytes trns = "")
{
    return Desc(w, 1, colour, depth, std::move(samples), std::move(plte), std::move(trns));
}

::testing::AssertionResult Near(uint8_t const *got, std::vector<uint8_t> const &want, int tolerance)
{
    for (size_t i = 0; i < want.size(); ++i)
        if (std::abs((int)got[i] - (int)want[i]) > tolerance)
            return ::testing::AssertionFailure() << "byte " << i << " is " << (int)got[i] << ", not " << (int)want[i];
    return ::testing::AssertionSuccess();
}

TEST(GdiPlusCodecTest, EveryColourTypeBecomesRgba8)
{
    Bytes const rgb = Bytes("\xff\x00\x00\x00\xff\x00\x00\x00\xff", 9);
    struct Case
    {
        char const *what;
        PngDesc desc;
        std::vector<uint8_t> want;
        int tolerance;
    };
    std::vector<Case> const cases = {
        {"grey, 1 bit", Png(3, 0, 1, {0, 1, 1}), {0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255}, 0},
        {"grey, 8 bits", Png(2, 0, 8, {7, 200}), {7, 7, 7, 255, 200, 200, 200, 255}, 0},
        {"grey, 16 bits", Png(2, 0, 16, {0x0000, 0xFFFF}), {0, 0, 0, 255, 255, 255, 255, 255}, 0},
        {"grey and alpha", Png(1, 4, 8, {200, 100}), {200, 200, 200, 100}, 1},
        {"rgb, 8 bits", Png(2, 2, 8, {10, 20, 30, 40, 50, 60}), {10, 20, 30, 255, 40, 50, 60, 255}, 0},
        {"rgba, 8 bits", Png(2, 6, 8, {1, 2, 3, 255, 250, 251, 252, 253}), {1, 2, 3, 255, 250, 251, 252, 253}, 1},
        {"palette, 2 bits", Png(3, 3, 2, {2, 1, 0}, rgb), {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255}, 0},
        {"palette with alpha", Png(2, 3, 8, {0, 1}, rgb, Bytes("\xff\x00", 2)), {255, 0, 0, 255, 0, 255, 0, 0}, 0},
    };
    DataDirs dirs("gdiplus-colours");
    LogCapture log;
    int n = 0;
    for (Case const &c : cases)
    {
        SCOPED_TRACE(c.what);
        // A name each: an image is decoded once per name.
        std::string name = "data/c" + std::to_string(n++) + ".png";
        dirs.Write(0, name, MakePng(c.desc));
        GdiPlusImageData d;
        ASSERT_TRUE(d.Open(name.c_str())) << c.what;
        EXPECT_EQ(d.m_size, ivec2((int)c.desc.width, 1));
        EXPECT_EQ(d.m_format, PixelFormat::Rgba8);
        ASSERT_NE(d.GetData(), nullptr);
        EXPECT_TRUE(Near(d.GetData(), c.want, c.tolerance));
    }
    EXPECT_TRUE(log.Lines().empty());
}

TEST(GdiPlusCodecTest, DamagedOrMissingFilesFailWithTheirLines)
{
    DataDirs dirs("gdiplus-damaged");
    Bytes good = MakePng(Png(2, 2, 8, {1, 2, 3, 4, 5, 6}));
    struct Case
    {
        char const *what;
        char const *name;
        Bytes bytes; // empty: a directory of that name
        char const *line; // the first line, up to its end or a number
    };
    std::vector<Case> const cases = {
        {"text under a .png name", "data/text.png", "just some text, long enough\n", "ERROR: error "},
        {"signature only", "data/sig.png", kPngSignature, "ERROR: error "},
        {"cut in its data", "data/cut.png", good.substr(0, good.size() / 2), "ERROR: error "},
        {"a directory", "data/dir.png", "", "ERROR: error loading "},
    };
    for (Case const &c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.bytes.empty())
            std::filesystem::create_directories(dirs.Dir(0) / c.name);
        else
            dirs.Write(0, c.name, c.bytes);
        LogCapture log;
        GdiPlusImageData d;
        EXPECT_FALSE(d.Open(c.name));
        EXPECT_EQ(d.GetData(), nullptr);
        std::vector<std::string> lines = log.Lines();
        ASSERT_GE(lines.size(), 2u) << log.Text();
        EXPECT_EQ(lines.front().rfind(c.line, 0), 0u) << lines.front();
        EXPECT_EQ(lines.back(), std::string("ERROR: could not load ") + c.name + "\n");
    }

    LogCapture log;
    GdiPlusImageData d;
    EXPECT_FALSE(d.Open("data/absent.png"));
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"ERROR: could not load data/absent.png\n"});
}

TEST(GdiPlusCodecTest, PicturesBeyondTheBudgetAreRefusedBeforeDecoding)
{
    // A header claiming 8192 x 8192: 256 MiB decoded.
    Bytes ihdr;
    PutBE32(ihdr, 8192);
    PutBE32(ihdr, 8192);
    ihdr += Bytes("\x08\x02\x00\x00\x00", 5);
    Bytes big = kPngSignature + PngChunk("IHDR", ihdr) + PngChunk("IDAT", ZlibStored(Bytes(64, '\0'))) +
                PngChunk("IEND", "");
    DataDirs dirs("gdiplus-big");
    dirs.Write(0, "data/big.png", big);
    LogCapture log;
    GdiPlusImageData d;
    EXPECT_FALSE(d.Open("data/big.png"));
    // The path is spelt with the platform's separators.
    std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u) << log.Text();
    std::string const tail = "data/big.png: 8192 x 8192 pixels would take 256 MiB, more than the 64 MiB allowed\n";
    EXPECT_EQ(lines[0].rfind("ERROR: error loading ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[0].substr(lines[0].size() - tail.size()), tail) << lines[0];
    EXPECT_EQ(lines[1], "ERROR: could not load data/big.png\n")        << log.Text();
}

} // namespace

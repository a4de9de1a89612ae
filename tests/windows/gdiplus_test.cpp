// The GDI+ codec on PNG files of every colour type and on damaged files,
// through the data directories as the game uses it, and with GDI+ made to
// fail at each step: every failure is checked as its whole log line.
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

// The path the codec names in directory 0: the directory, the platform's
// separator, the name as asked.
std::string InDir0(DataDirs const &dirs, std::string const &name) { return dirs.Dir(0).string() + "\\" + name; }

// "ERROR: error <status> loading <path>\n", the status a number GDI+ gives
// for a file it cannot decode (neither 0, Ok, nor 2, a path it cannot open).
bool IsLoadingLine(std::string const &line, std::string const &path)
{
    std::string const head = "ERROR: error ", tail = " loading " + path + "\n";
    if (line.size() <= head.size() + tail.size() || line.rfind(head, 0) != 0 ||
        line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    std::string status = line.substr(head.size(), line.size() - head.size() - tail.size());
    return status.find_first_not_of("0123456789") == std::string::npos && status != "0" && status != "2";
}

::testing::AssertionResult Near(uint8_t const *got, std::vector<uint8_t> const &want, int tolerance)
{
    // Walks the expected bytes only, so got has to hold at least as many. It stops at the first
    // byte out of tolerance: with a tolerance of 1, 99 passes for 100 and 98 does not.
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
        bool status; // the first line gives GDI+'s status
    };
    std::vector<Case> const cases = {
        {"text under a .png name", "data/text.png", "just some text, long enough\n", true},
        {"signature only", "data/sig.png", kPngSignature, true},
        {"cut in its data", "data/cut.png", good.substr(0, good.size() / 2), true},
        {"a directory", "data/dir.png", "", false},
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
        EXPECT_TRUE(c.status ? IsLoadingLine(lines.front(), InDir0(dirs, c.name))
                             : lines.front() == "ERROR: error loading " + InDir0(dirs, c.name) + ": not a regular file\n")
            << lines.front();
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
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"ERROR: error loading " + InDir0(dirs, "data/big.png") +
                                                         ": 8192 x 8192 pixels would take 256 MiB, more than the "
                                                         "64 MiB allowed\n",
                                                     "ERROR: could not load data/big.png\n"}));
}

// GDI+ made to fail where it can: at start-up, on a file, at the lock (and
// a lock whose rows are not contiguous). Each failure is its own whole line,
// with the status and the path or the name; status 2 (a path GDI+ cannot
// open) says nothing of its own.
GdiPlusImageData::Calls g_real;
int g_status;

int FailStartup() { return g_status; }
int FailFromBytes(void *, void **) { return g_status; }
int FailLock(void *, int, int, GdiPlusImageData::BitsRecord *) { return g_status; }
int PaddedLock(void *bitmap, int width, int height, GdiPlusImageData::BitsRecord *bits)
{
    int s = g_real.m_lock(bitmap, width, height, bits);
    bits->m_stride += 4;
    return s;
}

TEST(GdiPlusCodecTest, EachFailureIsOneWholeLine)
{
    DataDirs dirs("gdiplus-failures");
    dirs.Write(0, "data/pic.png", MakePng(Png(2, 2, 8, {1, 2, 3, 4, 5, 6})));
    std::string const path = InDir0(dirs, "data/pic.png");
    struct Case
    {
        char const *what;
        GdiPlusImageData::Calls calls;
        int status;
        std::vector<std::string> lines;
    };
    std::vector<Case> const cases = {
        {"start-up", {FailStartup, nullptr, nullptr}, 18, {"ERROR: error 18 while initialising GDI+\n"}},
        {"a file GDI+ will not read", {nullptr, FailFromBytes, nullptr}, 7,
         {"ERROR: error 7 loading " + path + "\n", "ERROR: could not load data/pic.png\n"}},
        {"a path GDI+ cannot open", {nullptr, FailFromBytes, nullptr}, 2, {"ERROR: could not load data/pic.png\n"}},
        {"the lock", {nullptr, nullptr, FailLock}, 1, {"ERROR: could not lock bits in data/pic.png\n"}},
        {"rows not contiguous", {nullptr, nullptr, PaddedLock}, 0, {"ERROR: could not lock bits in data/pic.png\n"}},
    };
    for (Case const &c : cases)
    {
        SCOPED_TRACE(c.what);
        g_status = c.status;
        g_real = GdiPlusImageData::SetCalls(c.calls);
        LogCapture log;
        GdiPlusImageData d;
        EXPECT_FALSE(d.Open("data/pic.png"));
        EXPECT_EQ(d.GetData(), nullptr);
        GdiPlusImageData::SetCalls({});
        EXPECT_EQ(log.Lines(), c.lines);
    }

    // And the real calls are back.
    LogCapture log;
    GdiPlusImageData d;
    EXPECT_TRUE(d.Open("data/pic.png"));
    EXPECT_TRUE(log.Lines().empty()) << log.Text();
}

} // namespace

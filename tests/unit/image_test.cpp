// Images, the image cache and the three codecs, on files the tests build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <SDL.h>
#include <cstdio>
#include <jpeglib.h>
#include <png.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "image/dummyimagedata.h"
#include "image/image.h"
#include "image/imageheader.h"
#include "image/pngimagedata.h"
#include "image/pngwriter.h"
#include "image/sdlimagedata.h"
#include "imagefixtures.h"
#include "logcapture.h"

using namespace qub;
using namespace qub::test;

namespace
{

using Pixels = std::vector<uint8_t>;

// Copies width * height * bytes per pixel from the start of the block, so it holds only for packed
// rows and only after a successful open; GetData is null after a failed one.
Pixels PixelsOf(ImageData &d)
{
    size_t n = (size_t)d.m_size.x * d.m_size.y * BytesPerPixel(d.m_format);
    return Pixels(d.GetData(), d.GetData() + n);
}

// The same copy for an image from the cache, with the same need for packed rows. The copy stays
// valid after the image is given back.
Pixels PixelsOf(Image *img)
{
    size_t n = (size_t)img->GetSize().x * img->GetSize().y * BytesPerPixel(img->GetFormat());
    return Pixels(img->GetData(), img->GetData() + n);
}

// Colours under alpha 0 are not compared: they never reach the screen.
::testing::AssertionResult SameRgba(Pixels const &got, Pixels const &want, int tolerance = 0)
{
    // Sizes are compared first, because the loop below indexes both buffers by the size of the
    // wanted one, four bytes at a time.
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << got.size() << " bytes, want " << want.size();
    for (size_t i = 0; i < want.size(); i += 4)
        for (size_t c = 0; c < 4; ++c)
        {
            // Whether a colour counts is decided by the wanted alpha. Channel 3 itself is still
            // compared, so a pixel that should be transparent and is not still fails.
            if (c < 3 && want[i + 3] == 0)
                continue;
            // The bytes are promoted to int before the subtraction, so 3 - 5 gives -2 and not 254.
            if (std::abs(got[i + c] - want[i + c]) > tolerance)
                return ::testing::AssertionFailure()
                    << "pixel " << i / 4 << " channel " << c << " is " << (int)got[i + c]
                    << ", want " << (int)want[i + c];
        }
    return ::testing::AssertionSuccess();
}

bool StartsWith(std::string const &s, std::string const &prefix)
{
    // compare clamps the range to the length of s, so a string shorter than the prefix is unequal
    // and gives false without throwing.
    return s.compare(0, prefix.size(), prefix) == 0;
}

// Passes the bytes through in the order given, so each caller supplies its format's own layout:
// three bytes an entry for PNG, four in the order B, G, R, 0 for BMP.
Bytes Palette(std::vector<uint8_t> const &rgb) { return Bytes(rgb.begin(), rgb.end()); }

} // namespace

// Walks the list that the codecs joined when the program started. The order matters because the
// chain is tried from the head: the PNG codec first, then SDL_image, and last the dummy, which
// must not come before a codec that can read the file.
TEST(ImageLoadersTest, RegisteredByPriority)
{
    std::vector<int> priorities;
    std::vector<ImageLoader::Factory> factories;
    for (ImageLoader *l = ImageLoader::First(); l; l = l->m_next)
    {
        priorities.push_back(l->m_priority);
        factories.push_back(l->m_factory);
    }
    EXPECT_EQ(priorities, (std::vector<int>{100, 50, 0}));
    EXPECT_EQ(factories, (std::vector<ImageLoader::Factory>{
                             OpenImageData<PngImageData>, OpenImageData<SdlImageData>,
                             OpenImageData<DummyImageData>}));
}

TEST(ImageLoadersTest, OrderDoesNotDependOnRegistrationOrder)
{
    // The values must start in ascending order: next_permutation returns false once it wraps round
    // to that order, so any other start would skip some of the six permutations.
    std::vector<int> order = {0, 50, 100};
    do
    {
        // The list links the entries themselves through m_next, so they must outlive the walk
        // below. Each permutation gets a new array and an empty head, and no link is left from the
        // pass before.
        ImageLoader entries[3];
        ImageLoader *head = nullptr;
        for (int i = 0; i < 3; ++i)
        {
            entries[i] = {nullptr, order[i], nullptr};
            ImageLoader::Insert(&head, &entries[i]);
        }
        std::vector<int> got;
        for (ImageLoader *l = head; l; l = l->m_next)
            got.push_back(l->m_priority);
        EXPECT_EQ(got, (std::vector<int>{100, 50, 0}));
    } while (std::next_permutation(order.begin(), order.end()));

    // Equal priorities: the later registration goes first.
    ImageLoader a = {nullptr, 7, nullptr}, b = {nullptr, 7, nullptr};
    ImageLoader *head = nullptr;
    ImageLoader::Insert(&head, &a);
    ImageLoader::Insert(&head, &b);
    EXPECT_EQ(head, &b);
    EXPECT_EQ(b.m_next, &a);
}

TEST(ImageTest, MissingNameGivesTheTestPattern)
{
    // The directories hold no file of this name, so both codecs fail and each leaves its own line:
    // the PNG codec "could not load", the SDL codec "could not load image". Creation still returns
    // an image.
    DataDirs dirs("missing");
    LogCapture log;
    Image *img = Image::Create("data/missing.png");
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                               "ERROR: could not load data/missing.png\n",
                               "ERROR: could not load image data/missing.png\n"}));
    ASSERT_EQ(img->GetSize(), ivec2(256, 256));
    ASSERT_EQ(img->GetFormat(), PixelFormat::Rgba8);
    uint8_t const *p = img->GetData();
    // Rows are packed, 256 * 4 = 1024 bytes apart. The sampled points fit one rule: green is x,
    // blue is y, red is 255 where x and y differ in their lowest bit, and alpha is 255 where they
    // differ in bit 4. At (3, 16), 3 ^ 16 = 19 has both bits set, so red and alpha are 255.
    auto at = [&](int x, int y) { return Pixels(p + (y * 256 + x) * 4, p + (y * 256 + x) * 4 + 4); };
    EXPECT_EQ(at(0, 0), (Pixels{0, 0, 0, 0}));
    EXPECT_EQ(at(1, 0), (Pixels{255, 1, 0, 0}));
    EXPECT_EQ(at(16, 0), (Pixels{0, 16, 0, 255}));
    EXPECT_EQ(at(16, 16), (Pixels{0, 16, 16, 0}));
    EXPECT_EQ(at(255, 254), (Pixels{255, 255, 254, 0}));
    EXPECT_EQ(at(3, 16), (Pixels{255, 3, 16, 255}));
    Image::Destroy(img);
}

TEST(ImageTest, SharedByNameAndDecodedOnce)
{
    // The file changes from red to green between the two creations and is removed before the
    // third, so red pixels and an empty log can only come from the cached copy.
    DataDirs dirs("shared");
    dirs.Write(0, "data/shared.png", MakeRgbaPng(1, 1, {255, 0, 0, 255}));
    Image *a = Image::Create("data/shared.png");
    EXPECT_EQ(a->RefCount(), 1);

    // A second creation must not read the file again.
    dirs.Write(0, "data/shared.png", MakeRgbaPng(1, 1, {0, 255, 0, 255}));
    Image *b = Image::Create("data/shared.png");
    EXPECT_EQ(a, b);
    // Both uses are given back below; one use too few would be fatal.
    ASSERT_EQ(b->RefCount(), 2);
    EXPECT_EQ(PixelsOf(b), (Pixels{255, 0, 0, 255}));

    // Down to zero users and back: the same object with its pixels.
    Image::Destroy(a);
    Image::Destroy(b);
    EXPECT_EQ(a->RefCount(), 0);
    std::filesystem::remove(dirs.Dir(0) / "data/shared.png");
    LogCapture log;
    Image *c = Image::Create("data/shared.png");
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(c, a);
    EXPECT_EQ(c->RefCount(), 1);
    EXPECT_EQ(PixelsOf(c), (Pixels{255, 0, 0, 255}));
    Image::Destroy(c);
}

TEST(ImageTest, ResetForTestDecodesAfresh)
{
    // What the image fuzzer relies on to decode every input.
    DataDirs dirs("reset");
    dirs.Write(0, "data/reset.png", MakeRgbaPng(1, 1, {255, 0, 0, 255}));
    // The use is given back before the reset, so no image pointer is held across it. The same name
    // with new contents then has to show the new pixels.
    Image::Destroy(Image::Create("data/reset.png"));
    Image::ResetForTest();
    dirs.Write(0, "data/reset.png", MakeRgbaPng(1, 1, {0, 255, 0, 255}));
    Image *img = Image::Create("data/reset.png");
    EXPECT_EQ(img->RefCount(), 1);
    EXPECT_EQ(PixelsOf(img), (Pixels{0, 255, 0, 255}));
    Image::Destroy(img);
}

TEST(ImageTest, NamesDifferingInCaseAreDifferentImages)
{
    // This needs a file system that tells case apart. On one that does not, the second write would
    // replace the first file and both images would hold its pixels.
    DataDirs dirs("case");
    dirs.Write(0, "data/case.png", MakeRgbaPng(1, 1, {1, 2, 3, 255}));
    dirs.Write(0, "data/Case.png", MakeRgbaPng(1, 1, {4, 5, 6, 255}));
    Image *lower = Image::Create("data/case.png");
    Image *upper = Image::Create("data/Case.png");
    EXPECT_NE(lower, upper);
    EXPECT_EQ(PixelsOf(lower), (Pixels{1, 2, 3, 255}));
    EXPECT_EQ(PixelsOf(upper), (Pixels{4, 5, 6, 255}));
    Image::Destroy(lower);
    Image::Destroy(upper);
}

TEST(ImageDeathTest, DestroyWithoutUseIsFatal)
{
    DataDirs dirs("destroy");
    dirs.Write(0, "data/destroy.png", MakeRgbaPng(1, 1, {1, 2, 3, 255}));
    Image *img = Image::Create("data/destroy.png");
    Image::Destroy(img);
    // EXPECT_DEATH runs the statement in a child process, so the count in this process stays at
    // zero. The pattern accepts any line number, and the assertion's own text is part of what is
    // checked.
    EXPECT_DEATH(Image::Destroy(img), "assertion at image/image:[0-9]+: img->m_data->m_refcount > 0");
}

namespace
{

// One small PNG and the RGBA bytes it must decode to. The tolerance is per channel and stays 0
// unless a case sets it, as the 16-bit RGBA case with partial alpha does to allow a rounding step
// of 1.
struct ColourCase
{
    char const *what;
    PngDesc desc;
    Pixels want;
    int tolerance = 0;
};

// PNG stores the transparent colour of grey and RGB images as big-endian 16-bit samples even when
// the image has 8 bits a channel: 64 becomes the bytes 00 40.
Bytes Be16(std::vector<uint16_t> v)
{
    Bytes b;
    for (uint16_t x : v)
    {
        b += (char)(x >> 8);
        b += (char)(x & 0xFF);
    }
    return b;
}

} // namespace

TEST(PngCodecTest, EveryColourTypeBecomesRgba8)
{
    // Entries 0 to 3 are red, green, blue and white, so the indices 3, 2, 1, 0 must decode to
    // white, blue, green, red.
    Bytes const rgbw = Palette({255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255});
    // Low depths are stretched to the full range: 4-bit 15 becomes 255. Widths 3 and 9 at one bit
    // leave unused bits at the end of a row, and 9 pixels need a second byte, so a decoder that
    // ran rows together would fail on the two-row case. With a colour key of 64, the pixel of 64
    // gets alpha 0 and the one of 128 stays opaque.
    std::vector<ColourCase> cases = {
        {"grey, 1 bit, odd width", Desc(3, 1, 0, 1, {0, 1, 1}),
         {0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255}},
        {"grey, 4 bits", Desc(2, 1, 0, 4, {0, 15}), {0, 0, 0, 255, 255, 255, 255, 255}},
        {"grey, 8 bits", Desc(2, 1, 0, 8, {7, 200}), {7, 7, 7, 255, 200, 200, 200, 255}},
        {"grey, 8 bits, colour key", Desc(2, 1, 0, 8, {64, 128}, "", Be16({64})),
         {0, 0, 0, 0, 128, 128, 128, 255}},
        // 16-bit data without gamma information is sRGB, not linear light:
        // 0x8080 is mid grey 128, not 188.
        {"grey, 16 bits", Desc(3, 1, 0, 16, {0x0000, 0x8080, 0xFFFF}),
         {0, 0, 0, 255, 128, 128, 128, 255, 255, 255, 255, 255}},
        {"grey and alpha, 8 bits", Desc(1, 1, 4, 8, {200, 100}), {200, 200, 200, 100}},
        {"grey and alpha, 16 bits", Desc(1, 1, 4, 16, {0x8080, 0xFFFF}), {128, 128, 128, 255}},
        {"rgb, 8 bits", Desc(2, 1, 2, 8, {10, 20, 30, 40, 50, 60}),
         {10, 20, 30, 255, 40, 50, 60, 255}},
        {"rgb, 8 bits, colour key", Desc(2, 1, 2, 8, {10, 20, 30, 40, 50, 60}, "", Be16({10, 20, 30})),
         {0, 0, 0, 0, 40, 50, 60, 255}},
        {"rgb, 16 bits", Desc(1, 1, 2, 16, {0x0A0A, 0x1414, 0xFFFF}), {10, 20, 255, 255}},
        {"rgba, 8 bits", Desc(2, 1, 6, 8, {1, 2, 3, 4, 250, 251, 252, 253}),
         {1, 2, 3, 4, 250, 251, 252, 253}},
        {"rgba, 16 bits", Desc(2, 1, 6, 16, {0x8080, 0x4040, 0xFFFF, 0xFFFF, 0x1010, 0x2020, 0x3030, 0x8080}),
         {128, 64, 255, 255, 16, 32, 48, 128}, 1},
        {"palette, 2 bits", Desc(4, 1, 3, 2, {3, 2, 1, 0}, rgbw),
         {255, 255, 255, 255, 0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255}},
        {"palette, 8 bits, alpha", Desc(3, 1, 3, 8, {0, 1, 2}, rgbw, Bytes("\xff\x80\x00", 3)),
         {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0}},
        {"palette, 1 bit, two rows", Desc(9, 2, 3, 1, {0, 1, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1, 0, 1, 0, 1, 0, 0}, rgbw),
         {255, 0, 0, 255, 0, 255, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255,
          255, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255,
          0, 255, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255, 255, 0, 0, 255,
          0, 255, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255}},
    };

    DataDirs dirs("colours");
    // One capture spans all the cases, so a single warning from any of them fails the check after
    // the loop.
    LogCapture log;
    for (ColourCase const &c : cases)
    {
        SCOPED_TRACE(c.what);
        dirs.Write(0, "data/c.png", MakePng(c.desc));
        // Each case decodes into a new object, so no size, format or pixels can carry over from
        // the case before.
        PngImageData d;
        ASSERT_TRUE(d.Open("data/c.png"));
        EXPECT_EQ(d.m_size, ivec2((int)c.desc.width, (int)c.desc.height));
        EXPECT_EQ(d.m_format, PixelFormat::Rgba8);
        EXPECT_TRUE(SameRgba(PixelsOf(d), c.want, c.tolerance));
    }
    EXPECT_TRUE(log.Lines().empty());
}

TEST(PngCodecTest, SearchesTheDataDirectoriesInOrder)
{
    // Directory 0 holds text, directory 1 nothing and directory 2 the good picture. A file that
    // fails to decode is reported but does not end the search.
    DataDirs dirs("order");
    dirs.Write(0, "data/order.png", "this is not a picture\n");
    dirs.Write(2, "data/order.png", MakeRgbaPng(1, 1, {9, 8, 7, 255}));
    LogCapture log;
    PngImageData d;
    ASSERT_TRUE(d.Open("data/order.png"));
    EXPECT_EQ(PixelsOf(d), (Pixels{9, 8, 7, 255}));
    // The missing file in the second directory says nothing.
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                               "ERROR: error loading " + dirs.Path(0, "data/order.png") + ": not a PNG file\n"}));

    log.Clear();
    // A name found in none of the directories gives one line for the whole search, not one for
    // each directory.
    PngImageData none;
    EXPECT_FALSE(none.Open("data/nowhere.png"));
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"ERROR: could not load data/nowhere.png\n"}));
}

namespace
{

// The reason is the end of the expected log line; the test puts the path in front of it.
struct HostileCase
{
    char const *what;
    Bytes bytes;
    std::string reason;
};

PngDesc Rgba2x2()
{
    // Two rows of two pixels: enough for the cases below to drop a whole row. The last pixel has
    // partial alpha.
    return Desc(2, 2, 6, 8, {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 128});
}

// A header claiming w x h with a few bytes of image data.
Bytes LyingHeader(uint32_t w, uint32_t h)
{
    // Setting raw directly, with rawset, spares MakePng from packing w * h samples, so a header
    // can claim 100000 x 100000 while the file stays tiny.
    PngDesc d = Desc(w, h, 6, 8, {});
    d.raw = Bytes(64, '\0');
    d.rawset = true;
    return MakePng(d);
}

} // namespace

TEST(PngCodecTest, RefusesHostileFiles)
{
    Bytes good = MakePng(Rgba2x2());
    // The 8-byte signature, 4 of length, 4 of type and 13 of header data put the IHDR CRC at bytes
    // 29 to 32. Changing a bit there leaves the header fields intact and only the check wrong.
    Bytes badcrc = good;
    badcrc[29] ^= 0x01; // last byte of the IHDR CRC
    // The 25 bytes from offset 8 are the whole IHDR chunk: 4 + 4 + 13 + 4. The bytes 78 01 are a
    // valid zlib header, so inflation starts; the next byte, 'g' or 0x67, has the block type bits
    // 11, which deflate reserves, hence "invalid block type".
    Bytes badzlib = kPngSignature + good.substr(8, 25) + PngChunk("IDAT", "\x78\x01garbage-garbage") + PngChunk("IEND", "");
    PngDesc shortdata = Rgba2x2();
    // A row is one filter byte and 2 * 4 bytes of pixels, so 9 bytes are exactly the first row and
    // the second is absent.
    shortdata.raw = PackPngRows(shortdata).substr(0, 9);
    shortdata.rawset = true;
    PngDesc badfilter = Rgba2x2();
    badfilter.raw = PackPngRows(badfilter);
    // The first byte of a row names its filter. PNG defines 0 to 4, so 9 is refused.
    badfilter.raw[0] = 9;
    badfilter.rawset = true;

    // Size limits and memory budget are separate checks: 16384 x 16384 passes the first but needs
    // 1 GiB. The budget is exact although the message rounds down: 4097 x 4096 x 4 is 64 MiB and
    // 16384 bytes, reported as 64 MiB. The largest dimensions PNG allows are refused by libpng
    // before either check. Cutting at 33 keeps just the signature and IHDR.
    std::vector<HostileCase> cases = {
        {"text under a .png name", "just some text, long enough\n", "not a PNG file"},
        {"empty file", "", "not a PNG file"},
        {"signature only", kPngSignature, "truncated file (it ends before its picture does)"},
        {"cut in its image data", MakePng(Rgba2x2()).substr(0, 50), "truncated file (it ends before its picture does)"},
        {"IHDR CRC wrong", badcrc, "IHDR: CRC error"},
        {"no image data", good.substr(0, 33) + PngChunk("IEND", ""), "IEND: out of place"},
        {"corrupt deflate data", badzlib, "IDAT: invalid block type"},
        {"too little image data", MakePng(shortdata), "Not enough image data"},
        {"unknown row filter", MakePng(badfilter), "bad adaptive filter value"},
        {"zero width", LyingHeader(0, 4), "Invalid IHDR data"},
        {"enormous", LyingHeader(100000, 100000), "100000 x 100000 pixels exceeds the limit of 16384 x 16384"},
        {"one column too wide", LyingHeader(16385, 1), "16385 x 1 pixels exceeds the limit of 16384 x 16384"},
        {"one row too tall", LyingHeader(1, 16385), "1 x 16385 pixels exceeds the limit of 16384 x 16384"},
        // A 1-bit picture of 16384 x 16384 compresses to about 32 KB.
        {"decodes to 1 GiB", LyingHeader(16384, 16384),
         "16384 x 16384 pixels would take 1024 MiB, more than the 64 MiB allowed"},
        {"one column over the budget", LyingHeader(4097, 4096),
         "4097 x 4096 pixels would take 64 MiB, more than the 64 MiB allowed"},
        {"beyond libpng's own limit", LyingHeader(0x7FFFFFFF, 0x7FFFFFFF), "Invalid IHDR data"},
    };

    DataDirs dirs("hostile");
    // OpenPath takes this one file without searching the directories, so a refusal is exactly one
    // line, with no "could not load" after it.
    std::string path = dirs.Path(0, "data/h.png");
    for (HostileCase const &c : cases)
    {
        SCOPED_TRACE(c.what);
        dirs.Write(0, "data/h.png", c.bytes);
        LogCapture log;
        PngImageData d;
        EXPECT_FALSE(d.OpenPath(path.c_str()));
        EXPECT_EQ(log.Lines(), (std::vector<std::string>{"ERROR: error loading " + path + ": " + c.reason + "\n"}));
        // A refused file must leave no pixel block behind, also when it failed part way through
        // its rows.
        EXPECT_EQ(d.GetData(), nullptr);
    }

    // A directory or a FIFO under the name (opening the FIFO would block).
    for (int fifo = 0; fifo < 2; ++fifo)
    {
        // The first pass replaces the last hostile file with a directory, the second replaces that
        // directory with a FIFO. remove_all handles both kinds, while creating over an existing
        // name would fail.
        std::filesystem::remove_all(dirs.Dir(0) / "data/h.png");
        if (fifo)
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        else
            std::filesystem::create_directories(dirs.Dir(0) / "data/h.png");
        LogCapture log;
        PngImageData d;
        EXPECT_FALSE(d.OpenPath(path.c_str()));
        EXPECT_EQ(log.Lines(), (std::vector<std::string>{"ERROR: error loading " + path + ": not a regular file\n"}));
        // The SDL codec must refuse the same path too, and must return without waiting for a
        // writer on the FIFO. It is opened after the log check, so its own lines do not disturb
        // it.
        SdlImageData sdl;
        EXPECT_FALSE(sdl.Open("data/h.png"));
    }
}

TEST(PngCodecTest, EveryTruncationFailsCleanly)
{
    Bytes good = MakePng(Rgba2x2());
    DataDirs dirs("truncated");
    std::string path = dirs.Path(0, "data/t.png");
    for (size_t n = 0; n < good.size(); ++n)
    {
        SCOPED_TRACE(n);
        dirs.Write(0, "data/t.png", good.substr(0, n));
        LogCapture log;
        PngImageData d;
        bool ok = d.OpenPath(path.c_str());
        // IEND is optional for libpng once the image data is complete.
        if (n >= good.size() - 12)
            continue;
        EXPECT_FALSE(ok);
        // An ASSERT, because the next check reads the first line.
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_TRUE(StartsWith(log.Lines()[0], "ERROR: error loading " + path + ": ")) << log.Lines()[0];
    }
}

TEST(PngCodecTest, AcceptsTheSizeLimit)
{
    // One row at the limit needs 16384 * 4 = 64 KiB, far below the memory budget, so only the side
    // limit is tested. It is the counterpart of the refused width of 16385.
    PngDesc d = Desc(kMaxImageSide, 1, 0, 8, std::vector<uint16_t>(kMaxImageSide, 77));
    DataDirs dirs("limit");
    dirs.Write(0, "data/limit.png", MakePng(d));
    PngImageData img;
    ASSERT_TRUE(img.Open("data/limit.png"));
    ASSERT_EQ(img.m_size, ivec2(kMaxImageSide, 1));
    // The last pixel occupies the final four bytes, so two from the end is its blue. Grey 77 must
    // have reached all the way to the end of the row.
    EXPECT_EQ(img.GetData()[kMaxImageSide * 4 - 2], 77);
}

TEST(PngCodecTest, LeavesOtherFormatsAloneQuietly)
{
    DataDirs dirs("otherformat");
    dirs.Write(0, "data/pic.bmp", MakeBmp(1, 1, 24, "\x01\x02\x03"));
    LogCapture log;
    PngImageData d;
    // Returning false with no log line lets the next codec in the chain take the file. Text under
    // a .png name, in contrast, is reported as not a PNG file.
    EXPECT_FALSE(d.OpenPath(dirs.Path(0, "data/pic.bmp").c_str()));
    EXPECT_TRUE(log.Lines().empty());
}

// Written pictures read back through the engine's own decoder, pixel for
// pixel, alpha included and in row order; what cannot be written is one
// Error line and false.
TEST(PngWriterTest, WrittenPicturesReadBackTheSame)
{
    DataDirs dirs("pngwriter");
    // The six pixels all have different alpha values, one of them 0. The comparison below is
    // exact, unlike SameRgba, so the blue under alpha 0 must survive both writing and reading.
    Pixels rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    std::string path = dirs.Path(0, "written.png");
    LogCapture log;
    ASSERT_TRUE(WritePng(path.c_str(), rgba.data(), ivec2(3, 2)));
    PngImageData d;
    ASSERT_TRUE(d.OpenPath(path.c_str()));
    EXPECT_EQ(d.m_size, ivec2(3, 2));
    EXPECT_EQ(d.m_format, PixelFormat::Rgba8);
    EXPECT_EQ(PixelsOf(d), rgba);
    EXPECT_TRUE(log.Lines().empty());

    struct Case
    {
        std::string path;
        ivec2 size;
        std::string line;
    } const cases[] = {
        {"/nonexistent-dir/frame.png", ivec2(3, 2), "ERROR: cannot open /nonexistent-dir/frame.png for writing: No such file or directory\n"},
        // Writes fail on this device (a full disk): the half-written file goes.
        {dirs.Path(0, "full.png"), ivec2(3, 2), "ERROR: cannot write PNG " + dirs.Path(0, "full.png") +
                                                    ": No space left on device\n"},
        {path, ivec2(0, 2), "ERROR: cannot write empty frame to " + path + "\n"},
        {path, ivec2(3, 0), "ERROR: cannot write empty frame to " + path + "\n"},
    };
    // The link must exist before the loop: opening it for writing succeeds, and the writes then
    // fail with "No space left on device". That is the path where the writer has an open file to
    // clean up.
    ASSERT_EQ(symlink("/dev/full", dirs.Path(0, "full.png").c_str()), 0);
    for (Case const &c : cases)
    {
        LogCapture errors;
        EXPECT_FALSE(WritePng(c.path.c_str(), rgba.data(), c.size));
        EXPECT_EQ(errors.Lines(), std::vector<std::string>{c.line});
    }
    // symlink_status looks at the link itself. A plain exists would follow it to /dev/full, which
    // is there whether or not the link was removed.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dirs.Path(0, "full.png"))));
}

TEST(SdlCodecTest, EveryLayoutBecomesPackedRgba8)
{
    struct Case
    {
        char const *what;
        char const *name;
        Bytes bytes;
        ivec2 size;
        Pixels want;
    };
    // BMP palette entries are B, G, R and an unused byte, so 0, 0, 255, 0 is red and 40, 30, 20, 0
    // must come out as 20, 30, 40.
    Bytes palette = Palette({0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 40, 30, 20, 0});
    // A BMP pads rows to a multiple of four bytes, so 3 indices occupy 4 and the second row would
    // shift if the padding leaked through. In the run-length TGA, 0x82 is a run of 2 + 1 = 3
    // pixels and 0x00 a raw packet of one, which together fill the 4 pixels exactly.
    std::vector<Case> cases = {
        // 3 pixels wide: BMP rows are padded, the result must not be.
        {"8-bit palette BMP", "data/p8.bmp", MakeBmp(3, 2, 8, Bytes("\x00\x01\x02\x03\x00\x01", 6), palette),
         ivec2(3, 2), {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 20, 30, 40, 255, 255, 0, 0, 255, 0, 255, 0, 255}},
        {"24-bit BMP", "data/p24.bmp", MakeBmp(3, 1, 24, Bytes("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9)),
         ivec2(3, 1), {3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 255}},
        // Four bytes a pixel in the order B, G, R, A; alpha is copied, not
        // blended onto the empty target.
        {"32-bit BMP", "data/p32.bmp", MakeBmp(2, 1, 32, Bytes("\x01\x02\x03\xff\x04\x05\x06\x80", 8)),
         ivec2(2, 1), {3, 2, 1, 255, 6, 5, 4, 128}},
        // Four bytes a pixel and no alpha mask: the fourth byte is not alpha.
        {"32-bit BMP without alpha", "data/v4.bmp", MakeBmpV4NoAlpha(2, 1, Bytes("\x01\x02\x03\x80\x04\x05\x06\x00", 8)),
         ivec2(2, 1), {3, 2, 1, 255, 6, 5, 4, 255}},
        {"32-bit TGA", "data/p.tga", MakeTga(2, 1, Bytes("\x01\x02\x03\x40\x04\x05\x06\xff", 8)),
         ivec2(2, 1), {3, 2, 1, 64, 6, 5, 4, 255}},
        // One run of three and one raw pixel, not a byte to spare.
        {"run-length TGA", "data/rle.tga", MakeRleTga(4, 1, Bytes("\x82\x01\x02\x03\x40\x00\x04\x05\x06\xff", 10)),
         ivec2(4, 1), {3, 2, 1, 64, 3, 2, 1, 64, 3, 2, 1, 64, 6, 5, 4, 255}},
    };

    DataDirs dirs("sdl");
    LogCapture log;
    for (Case const &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Written to the second directory, so the codec has to search past the first one, which
        // does not have the file, and say nothing about it.
        dirs.Write(1, c.name, c.bytes);
        SdlImageData d;
        ASSERT_TRUE(d.Open(c.name));
        EXPECT_EQ(d.m_size, c.size);
        EXPECT_EQ(d.m_format, PixelFormat::Rgba8);
        // Checked before the pixels are copied, because PixelsOf assumes packed rows. A surface 3
        // pixels wide must have a pitch of 12.
        EXPECT_EQ(d.m_surface->pitch, c.size.x * 4);
        EXPECT_TRUE(SameRgba(PixelsOf(d), c.want));
    }
    EXPECT_TRUE(log.Lines().empty());

    SdlImageData none;
    EXPECT_FALSE(none.Open("data/none.bmp"));
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"ERROR: could not load image data/none.bmp\n"}));
}

TEST(SdlCodecTest, RefusesWhatItCannotSafelyDecode)
{
    // A JPEG that ends right after its frame header, which gives height and width as fd e8, or
    // 65000. With no scan data present, the refusal has to come from the header alone.
    Bytes sof = Bytes("\xff\xd8\xff\xe0\x00\x04\x00\x00\xff\xc0\x00\x0b\x08\xfd\xe8\xfd\xe8\x01\x01\x11\x00", 21);
    struct Case
    {
        char const *what;
        char const *name;
        Bytes bytes;
        std::string reason; // empty: passed over in silence
    };
    // BMP width and height are little-endian at offsets 18 and 22: a0 86 01 00 is 100000, and 60
    // 79 fe ff is -100000, where the sign means top-down rows and the size is the magnitude.
    // Cutting at 20 ends inside the width. 8192 x 8192 keeps the side limit but needs 256 MiB. The
    // 2 x 2 TGA has 15 of its 16 pixel bytes.
    std::vector<Case> cases = {
        {"a good PNG (the PNG codec's)", "data/good.png", MakePng(Rgba2x2()), ""},
        {"GIF", "data/anim.gif", "GIF89a\x01\x00\x01\x00\x00\x00\x00;", "not a BMP, JPEG or TGA file"},
        {"text", "data/notes.bmp", "hello\n", "not a BMP, JPEG or TGA file"},
        {"wide BMP", "data/wide.bmp", MakeBmp(1, 1, 24, "\x01\x02\x03").replace(18, 4, Bytes("\xa0\x86\x01\x00", 4)),
         "100000 x 1 pixels exceeds the limit of 16384 x 16384"},
        {"tall top-down BMP", "data/tall.bmp", MakeBmp(1, 1, 24, "\x01\x02\x03").replace(22, 4, Bytes("\x60\x79\xfe\xff", 4)),
         "1 x 100000 pixels exceeds the limit of 16384 x 16384"},
        {"cut BMP header", "data/cut.bmp", MakeBmp(1, 1, 24, "\x01\x02\x03").substr(0, 20), "damaged header"},
        {"BMP over the budget", "data/big.bmp",
         MakeBmp(1, 1, 24, "\x01\x02\x03").replace(18, 8, Bytes("\x00\x20\x00\x00\x00\x20\x00\x00", 8)),
         "8192 x 8192 pixels would take 256 MiB, more than the 64 MiB allowed"},
        {"huge TGA", "data/huge.tga", MakeTga(65535, 65535, ""), "65535 x 65535 pixels exceeds the limit of 16384 x 16384"},
        {"huge JPEG", "data/huge.jpg", sof, "65000 x 65000 pixels exceeds the limit of 16384 x 16384"},
        {"JPEG without a frame", "data/empty.jpg", Bytes("\xff\xd8\xff\xd9", 4), "damaged header"},
        {"TIFF", "data/photo.tif", Bytes("II*\0\x08\0\0\0\0\0", 10), "not a BMP, JPEG or TGA file"},
        {"broken BMP data", "data/broken.bmp", MakeBmp(4, 4, 24, Bytes(48, '\1')).substr(0, 60), ""},
        // SDL_image reads a TGA without checking its reads: cut short, it
        // would still decode at full size, the rest of its pixels garbage,
        // and take seconds to do it at the size limit.
        {"cut TGA", "data/cut.tga", MakeTga(2, 2, Bytes(15, '\x22')), "truncated file"},
        {"cut run-length TGA", "data/cutrle.tga", MakeRleTga(4096, 4096, Bytes("\xff\x01\x02\x03\x04", 5)),
         "truncated file"},
        {"cut colour-mapped TGA", "data/cutmap.tga",
         [] {
             Bytes b = MakeTga(1, 1, Bytes("\x00", 1));
             b[1] = '\x01'; // a colour map of 2 entries of 24 bits, 5 bytes of it present
             b[2] = '\x01';
             b[5] = '\x02';
             b[7] = '\x18';
             b[16] = '\x08';
             // The map needs 2 * 3 = 6 bytes and the single pixel 1, so the file should have 18 +
             // 6 + 1 = 25 bytes and has 24. The length check must count the colour map as well as
             // the pixels to notice.
             return b.substr(0, 18) + Bytes(5, '\x7f') + b.substr(18);
         }(),
         "truncated file"},
    };
    DataDirs dirs("sdlhostile");
    for (Case const &c : cases)
    {
        SCOPED_TRACE(c.what);
        dirs.Write(0, c.name, c.bytes);
        LogCapture log;
        SdlImageData d;
        EXPECT_FALSE(d.Open(c.name));
        std::vector<std::string> want;
        // An empty reason means no line for the file itself. The closing "could not load image"
        // line is expected in each case.
        if (!c.reason.empty())
            want.push_back("ERROR: error loading " + dirs.Path(0, c.name) + ": " + c.reason + "\n");
        want.push_back("ERROR: could not load image " + std::string(c.name) + "\n");
        // This case also has an empty reason but does log two lines: its header is whole and its
        // size allowed, so the failure comes from SDL with wording that depends on its version.
        // Only the start of that line is compared.
        if (std::string(c.what) == "broken BMP data")
        {
            // SDL's own reason, whatever its wording.
            ASSERT_EQ(log.Lines().size(), 2u);
            EXPECT_TRUE(StartsWith(log.Lines()[0], "ERROR: error loading " + dirs.Path(0, c.name) + ": "));
            EXPECT_EQ(log.Lines()[1], want.back());
        }
        else
            EXPECT_EQ(log.Lines(), want);
    }
}

namespace
{

// A real progressive JPEG (libjpeg's standard progression: ten scans for
// colour) of a gradient.
Bytes EncodedProgressiveJpeg(int width, int height)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    // The compressor keeps a pointer to err, so err must live until the compressor is destroyed.
    // The standard handler ends the process on an error, so no return value is checked below.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char *mem = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the buffer with malloc and sets mem and size when compression finishes.
    // They are therefore read only after jpeg_finish_compress, and the buffer is freed here by
    // hand.
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = (JDIMENSION)width;
    c.image_height = (JDIMENSION)height;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // The defaults are derived from the input colour space, so that is set first. The progression
    // script is built for the colour space chosen here, so it has to come after.
    jpeg_set_defaults(&c);
    jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row((size_t)width * 3);
    // next_scanline is advanced by jpeg_write_scanlines itself, so the loop ends without a counter
    // of its own, and the same value gives the row its green.
    while (c.next_scanline < c.image_height)
    {
        for (int x = 0; x < width; ++x)
        {
            row[(size_t)x * 3] = (unsigned char)(x * 255 / width);
            row[(size_t)x * 3 + 1] = (unsigned char)(c.next_scanline * 255 / c.image_height);
            row[(size_t)x * 3 + 2] = 128;
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // The bytes are copied out before the buffer is freed.
    Bytes out((char const *)mem, size);
    free(mem);
    return out;
}

} // namespace

// The header reader counts a JPEG's scans through their coded data; a real
// progressive file decodes, one with more scans than any real file has is
// refused before SDL_image sees it.
TEST(SdlCodecTest, JpegScansAreCountedAndBounded)
{
    DataDirs dirs("jpegscans");
    struct Row
    {
        // The number of scans put in the file and the number the reader reports. Counting stops
        // one past the limit, so 5000 scans come back as kMaxJpegScans + 1: enough to refuse the
        // file without walking the rest. Exactly kMaxJpegScans is still accepted.
        int scans, counted;
    } const rows[] = {{1, 1}, {3, 3}, {kMaxJpegScans, kMaxJpegScans}, {5000, kMaxJpegScans + 1}};
    for (Row const &r : rows)
    {
        dirs.Write(0, "data/scans.jpg", JpegOfScans(r.scans));
        ImageHeader h = ReadImageHeader(dirs.Path(0, "data/scans.jpg").c_str());
        EXPECT_EQ(h.kind, ImageFileKind::Jpeg);
        EXPECT_TRUE(h.sized);
        EXPECT_EQ(h.scans, r.counted) << r.scans;
    }

    dirs.Write(0, "data/many.jpg", JpegOfScans(5000));
    {
        LogCapture log;
        SdlImageData d;
        EXPECT_FALSE(d.Open("data/many.jpg"));
        // The refusal for scans takes the same form as the other header refusals: the path with
        // its reason, then the line that nothing could be loaded.
        EXPECT_EQ(log.Lines(), (std::vector<std::string>{"ERROR: error loading " + dirs.Path(0, "data/many.jpg") +
                                                             ": more than 100 scans, which no real JPEG has\n",
                                                         "ERROR: could not load image data/many.jpg\n"}));
    }

    dirs.Write(0, "data/real.jpg", EncodedProgressiveJpeg(64, 48));
    // The hand-made files above only have to satisfy the counter. A file written by libjpeg checks
    // it against real coded data, and its 10 scans are well under the limit.
    EXPECT_EQ(ReadImageHeader(dirs.Path(0, "data/real.jpg").c_str()).scans, 10);
    LogCapture log;
    SdlImageData d;
    ASSERT_TRUE(d.Open("data/real.jpg")) << log.Text();
    EXPECT_EQ(d.m_size, ivec2(64, 48));
    EXPECT_TRUE(log.Lines().empty()) << log.Text();
}

// A decode under way asks whether the program quits as it reads; a yes
// ends it at once, with no other path tried. A no leaves it be.
TEST(SdlCodecTest, ADecodeUnderWayStopsWhenTheProgramQuits)
{
    DataDirs dirs("decodestop");
    Bytes const jpeg = EncodedProgressiveJpeg(256, 256);
    // The same good file lies in the first and third directories. If a stopped decode let the
    // search go on, the third would be tried and would add a log line; the expected lines name
    // only the first.
    dirs.Write(0, "data/real.jpg", jpeg);
    dirs.Write(2, "data/real.jpg", jpeg);
    // Static, because a lambda without captures can use only variables of static storage.
    static int asked;
    static bool quitting;
    SetDecodeInterruptCheck([] {
        ++asked;
        return quitting;
    });
    // The quitting row comes first, so the second also shows that a stopped decode leaves nothing
    // behind that would spoil the next one.
    struct Row
    {
        bool quitting;
        bool decoded;
    } const rows[] = {{true, false}, {false, true}};
    for (Row const &r : rows)
    {
        SCOPED_TRACE(r.quitting ? "quitting" : "not quitting");
        asked = 0;
        quitting = r.quitting;
        LogCapture log;
        SdlImageData d;
        EXPECT_EQ(d.Open("data/real.jpg"), r.decoded);
        // Asked in both rows: when the program is not quitting, this shows that the decode really
        // consulted the check and did not just succeed without it.
        EXPECT_GE(asked, 1);
        if (r.quitting)
            EXPECT_EQ(log.Lines(), (std::vector<std::string>{"ERROR: error loading " + dirs.Path(0, "data/real.jpg") +
                                                                 ": stopped: the program is quitting\n",
                                                             "ERROR: could not load image data/real.jpg\n"}));
        else
            EXPECT_TRUE(log.Lines().empty()) << log.Text();
    }
    // The check is set for the whole program, so it is removed here; otherwise decodes in later
    // tests would still call this lambda.
    SetDecodeInterruptCheck(nullptr);
}

// A sheet that a data directory holds but that cannot be opened is told
// once, with its true reason, by the codec that asks first; the others
// only say they could not load it.
TEST(ImageLoadersTest, AFileThatWillNotOpenIsToldOnceWithItsReason)
{
    DataDirs dirs("unopenable");
    std::filesystem::create_directories(dirs.Dir(0) / "data");
    std::string const loop = dirs.Path(0, "data/loop.png");
    // A link that points to itself exists as a directory entry but cannot be resolved, so opening
    // it fails with "Too many levels of symbolic links", not as a missing file.
    ASSERT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
    std::filesystem::create_directories(dirs.Dir(0) / "data/folder.jpg");
    // The link leads to a device that can be read without end, so the file type has to be taken
    // from the target and checked before any reading.
    ASSERT_EQ(symlink("/dev/zero", dirs.Path(0, "data/device.png").c_str()), 0);
    struct Row
    {
        char const *name, *reason;
    } const rows[] = {
        {"data/loop.png", "Too many levels of symbolic links"},
        {"data/folder.jpg", "not a regular file"},
        {"data/device.png", "not a regular file"},
    };
    for (Row const &r : rows)
    {
        SCOPED_TRACE(r.name);
        LogCapture log;
        Image *img = Image::Create(r.name);
        // The first two lines come from the PNG codec, which asks first, also for the .jpg name.
        // The third is from the SDL codec, which fails on the same file without giving the reason
        // again.
        EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                                   "ERROR: error loading " + dirs.Path(0, r.name) + ": " + r.reason + "\n",
                                   "ERROR: could not load " + std::string(r.name) + "\n",
                                   "ERROR: could not load image " + std::string(r.name) + "\n"}));
        EXPECT_EQ(img->GetSize(), ivec2(256, 256));
        Image::Destroy(img);
    }
}

TEST(ImageLoadersTest, OtherFormatsReachSdlImage)
{
    DataDirs dirs("chainbmp");
    dirs.Write(2, "data/chain.bmp", MakeBmp(1, 1, 24, "\x01\x02\x03"));
    LogCapture log;
    Image *img = Image::Create("data/chain.bmp");
    // The one line is the PNG codec's, which found nothing it could read. The SDL codec then
    // succeeds in silence, and its BGR bytes 1, 2, 3 come out as 3, 2, 1.
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"ERROR: could not load data/chain.bmp\n"}));
    EXPECT_EQ(img->GetSize(), ivec2(1, 1));
    EXPECT_EQ(PixelsOf(img), (Pixels{3, 2, 1, 255}));
    Image::Destroy(img);
}

TEST(ImageLoadersTest, HostileFilesEndAsTheTestPattern)
{
    struct Case
    {
        char const *name;
        Bytes bytes;
        // The PNG codec's reason, and below it the SDL codec's. The two differ by content, not by
        // name: the HTML text has no PNG signature, so the second codec reports it too, while the
        // other three do have one and are left to the PNG codec.
        std::string reason;
        std::string sdlreason = ""; // empty: SDL_image passes PNGs over in silence
    };
    std::vector<Case> cases = {
        {"data/chain-text.png", "<html>not found</html>\n", "not a PNG file", "not a BMP, JPEG or TGA file"},
        {"data/chain-huge.png", LyingHeader(100000, 100000), "100000 x 100000 pixels exceeds the limit of 16384 x 16384"},
        {"data/chain-wide.png", LyingHeader(16385, 1), "16385 x 1 pixels exceeds the limit of 16384 x 16384"},
        {"data/chain-cut.png", MakePng(Rgba2x2()).substr(0, 50), "truncated file (it ends before its picture does)"},
    };
    DataDirs dirs("chainhostile");
    for (Case const &c : cases)
    {
        SCOPED_TRACE(c.name);
        dirs.Write(0, c.name, c.bytes);
        LogCapture log;
        Image *img = Image::Create(c.name);
        // The lines must come in the order of the chain: the PNG codec's two, then the SDL codec's
        // one or two. The image returned is still the 256 x 256 pattern.
        std::vector<std::string> want = {"ERROR: error loading " + dirs.Path(0, c.name) + ": " + c.reason + "\n",
                                         "ERROR: could not load " + std::string(c.name) + "\n"};
        if (!c.sdlreason.empty())
            want.push_back("ERROR: error loading " + dirs.Path(0, c.name) + ": " + c.sdlreason + "\n");
        want.push_back("ERROR: could not load image " + std::string(c.name) + "\n");
        EXPECT_EQ(log.Lines(), want);
        EXPECT_EQ(img->GetSize(), ivec2(256, 256));
        EXPECT_EQ(img->GetFormat(), PixelFormat::Rgba8);
        Image::Destroy(img);
    }
}

namespace
{

// Recomputes the CRC of every chunk whose length still fits the file, so
// mutations reach the decompressor and the row filters, not only the CRC
// check.
void FixChunkCrcs(Bytes &b)
{
    // Chunks begin after the 8-byte signature, and 12 bytes is the smallest chunk: length, type
    // and CRC. Input shorter than 20 bytes is left as it is.
    size_t pos = 8;
    while (pos + 12 <= b.size())
    {
        // Each char goes through uint8_t first. Where char is signed, 0xff would otherwise widen
        // to 0xffffffff and spoil the other bytes of the length.
        uint32_t len = (uint32_t)(uint8_t)b[pos] << 24 | (uint32_t)(uint8_t)b[pos + 1] << 16
                     | (uint32_t)(uint8_t)b[pos + 2] << 8 | (uint32_t)(uint8_t)b[pos + 3];
        // The loop condition keeps this subtraction from wrapping. A length that does not fit
        // means there is no telling where the next chunk starts, so the rest is left as mutated.
        if (len > b.size() - pos - 12)
            return;
        // The CRC covers the type and the data but not the length, hence the start at pos + 4 and
        // the size len + 4. It is written back with its highest byte first.
        uint32_t crc = Crc32(b.data() + pos + 4, len + 4);
        for (int i = 0; i < 4; ++i)
            b[pos + 8 + len + i] = (char)(crc >> (24 - 8 * i));
        pos += 12 + len;
    }
}

Bytes LibpngWritten()
{
    // A compressed file as a real encoder writes it (filters, deflate
    // blocks of its own choosing).
    std::vector<uint8_t> rgba(16 * 16 * 4);
    // A row is 64 bytes, so i / 64 adds the row number and neighbouring rows differ. The values
    // wrap at 256.
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = (uint8_t)(i * 7 + i / 64);
    png_image png;
    // libpng's simplified interface needs the structure zeroed, its opaque pointer included, and
    // the version set before the first call.
    memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    png.width = png.height = 16;
    png.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With no buffer this call only works out the size; the second one writes into the string made
    // to that size. The row stride of 0 means packed rows.
    EXPECT_TRUE(png_image_write_to_memory(&png, nullptr, &size, 0, rgba.data(), 0, nullptr));
    Bytes out(size, '\0');
    EXPECT_TRUE(png_image_write_to_memory(&png, out.data(), &size, 0, rgba.data(), 0, nullptr));
    return out;
}

} // namespace

TEST(ImageFuzzTest, MutatedFilesNeverCrash)
{
    Bytes palette = Palette({255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255});
    // The seeds cover both codecs and different pixel layouts: a palette with alpha, 16-bit grey,
    // an indexed BMP, a BMP without alpha mask and a TGA. The BMP palette reuses the 12 PNG bytes
    // and adds 4, which makes the 16 bytes that four entries need.
    std::vector<std::pair<char const *, Bytes>> seeds = {
        {"data/fuzz.png", LibpngWritten()},
        {"data/fuzz.png", MakePng(Rgba2x2())},
        {"data/fuzz.png", MakePng(Desc(5, 3, 3, 2, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2}, palette, Bytes("\x00\x80", 2)))},
        {"data/fuzz.png", MakePng(Desc(3, 3, 0, 16, {1, 2, 3, 4, 5, 6, 7, 8, 9}))},
        {"data/fuzz.bmp", MakeBmp(3, 2, 8, Bytes("\x00\x01\x02\x03\x00\x01", 6), palette + Bytes(4, '\0'))},
        {"data/fuzz.bmp", MakeBmp(2, 2, 24, Bytes(12, '\x40'))},
        {"data/fuzz.bmp", MakeBmpV4NoAlpha(2, 1, Bytes(8, '\x11'))},
        {"data/fuzz.tga", MakeTga(2, 2, Bytes(16, '\x22'))},
    };

    DataDirs dirs("fuzz");
    // The seed is fixed and the standard defines the output of mt19937, so the same bytes come up
    // on each run and a failure can be repeated.
    std::mt19937 rng(12345);
    // Gives 0 for an empty range, because the truncating edit can leave no bytes and the modulo
    // would then divide by zero.
    auto pick = [&](size_t n) { return n ? (size_t)(rng() % n) : 0; };
    LogCapture log;
    int decoded = 0;
    for (int iter = 0; iter < 3000; ++iter)
    {
        auto const &[name, seed] = seeds[pick(seeds.size())];
        Bytes b = seed;
        int edits = 1 + (int)pick(4);
        for (int e = 0; e < edits; ++e)
        {
            size_t at = pick(b.size());
            switch (pick(6))
            {
            case 0:
                b[at] = (char)(b[at] ^ (1 << pick(8)));
                break;
            case 1:
                b[at] = (char)rng();
                break;
            case 2:
                b[at] = pick(2) ? '\xff' : '\0';
                break;
            case 3:
                // Cuts the file at a random point, possibly down to nothing. Edits that follow in
                // the same round work on what is left.
                b.resize(at);
                break;
            case 4:
                // substr makes a copy of up to 15 bytes first, so inserting into the same string
                // is well defined. It shifts the later fields and can make the file longer than
                // its seed.
                b.insert(at, b.substr(pick(b.size()), pick(16)));
                break;
            default:
                // Removes up to 7 bytes; erase stops at the end of the string if fewer are left.
                b.erase(at, pick(8));
                break;
            }
        }
        // Half of the files keep their broken checksums, so the CRC check is exercised too. For a
        // BMP or TGA this reads the bytes at offset 8 as a length and may overwrite four others,
        // which is just one more mutation.
        if (pick(2))
            FixChunkCrcs(b);
        dirs.Write(0, name, b);
        std::string path = dirs.Path(0, name);

        // Both codecs get each file whatever its format, so each also has to refuse mutated files
        // that belong to the other.
        PngImageData png;
        if (png.OpenPath(path.c_str()))
        {
            ++decoded;
            ASSERT_LE(png.m_size.x, kMaxImageSide);
            ASSERT_LE(png.m_size.y, kMaxImageSide);
            // Touch the ends of the block: a short allocation shows here.
            size_t n = (size_t)png.m_size.x * png.m_size.y * 4;
            if (n)
            {
                // Two bytes cannot sum to less than 0, so the comparison itself cannot fail. Its
                // purpose is to read the first and last byte, which crashes, or is caught by a
                // memory checker, if the block is too small.
                ASSERT_GE(png.GetData()[0] + png.GetData()[n - 1], 0);
            }
        }
        SdlImageData sdl;
        if (sdl.Open(name))
        {
            ++decoded;
            // The pitch is checked before the ends are read, because n is the size of the block
            // only if the rows are packed.
            ASSERT_EQ(sdl.m_surface->pitch, sdl.m_size.x * 4);
            size_t n = (size_t)sdl.m_size.x * sdl.m_size.y * 4;
            if (n)
            {
                ASSERT_GE(sdl.GetData()[0] + sdl.GetData()[n - 1], 0);
            }
        }
    }
    // Some mutations leave a decodable file; the loop must reach both
    // outcomes to mean anything.
    EXPECT_GT(decoded, 100);
    // The log was never cleared during the loop, so its length stands for the number of refusals.
    EXPECT_GT(log.Lines().size(), 1000u);
}

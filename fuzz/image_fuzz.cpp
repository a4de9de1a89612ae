// libFuzzer target: picture files of any bytes through Image::Create, the
// whole codec chain (the PNG codec, the SDL_image codec, the test pattern).
//
// Each input is written to one file in a scratch data directory, named
// after what its first bytes look like (".png", ".bmp", ".jpg") and ".tga"
// otherwise, since a TGA file has no signature and is known by its name
// only; so every codec's path is reachable. The image cache is emptied
// after each input, so every input is really decoded. Whatever comes out
// must be a block of width x height pixels of a known format, every byte
// of it readable, and no larger than the codecs' limit.
//
// BMP, JPEG and TGA files whose header claims more than kMaxFuzzPixels,
// within the codecs' limit, are skipped unless the codec would refuse them
// anyway: decoding such a picture is slow by nature (a run-length BMP that
// ends at once, or a JPEG cut short, at 16383 x 16384 takes seconds in a
// release build) and under ASan overruns the time allowed per input.
// Claims over the limit, and PNGs of any claim (libpng stops where the
// data does), still run. One thread, libFuzzer's.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzzsupport.h"
#include "image/image.h"
#include "image/imageheader.h"

using namespace qub;

namespace
{

fuzz::ScratchDir *g_dir;

constexpr long long kMaxFuzzPixels = 1 << 22;
// Keeps the pixel reads from being optimised away.
volatile unsigned g_sink;

[[noreturn]] void Fail(char const *what, Image const *img)
{
    fprintf(stderr, "image fuzz: %s (%d x %d, format %d)\n", what, img->GetSize().x, img->GetSize().y,
            (int)img->GetFormat());
    abort();
}

char const *NameFor(uint8_t const *data, size_t size)
{
    if (size >= 8 && !memcmp(data, "\x89PNG\r\n\x1a\n", 8))
        return "fuzz.png";
    if (size >= 2 && data[0] == 'B' && data[1] == 'M')
        return "fuzz.bmp";
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return "fuzz.jpg";
    return "fuzz.tga";
}

bool TooSlowToDecode(char const *name)
{
    ImageHeader h = ReadImageHeader(g_dir->Path(name).c_str());
    return h.sized && !h.truncated && h.width <= kMaxImageSide && h.height <= kMaxImageSide
        && h.width * h.height > kMaxFuzzPixels;
}

void Check(Image *img)
{
    ivec2 size = img->GetSize();
    int bpp = BytesPerPixel(img->GetFormat());
    if (size.x < 0 || size.y < 0 || size.x > kMaxImageSide || size.y > kMaxImageSide)
        Fail("size out of range", img);
    if (!bpp)
        Fail("no pixel format", img);
    size_t bytes = (size_t)size.x * (size_t)size.y * (size_t)bpp;
    uint8_t const *p = img->GetData();
    if (bytes && !p)
        Fail("no pixels", img);
    // Reads every byte, so ASan sees a block shorter than its size.
    unsigned sum = 0;
    for (size_t i = 0; i < bytes; ++i)
        sum += p[i];
    g_sink = g_sink + sum;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::QuietLog();
    g_dir = new fuzz::ScratchDir("image");
    atexit([] { delete g_dir; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const *data, size_t size)
{
    char const *name = NameFor(data, size);
    g_dir->Write(name, data, size);
    if (TooSlowToDecode(name))
        return 0;
    Image *img = Image::Create(name);
    Check(img);
    if (img->RefCount() != 1)
        Fail("a fresh image has other users", img);
    Image::Destroy(img);
    Image::ResetForTest();
    return 0;
}

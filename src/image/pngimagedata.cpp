/*
 * Decodes PNG files into a malloc'd buffer of four bytes per pixel. Open walks the candidate paths
 * of a name and stops at the first one OpenPath decodes. OpenPath checks the signature, lets
 * libpng read the header, checks the claimed size and then allocates and decodes, in that order,
 * so a refused picture costs no pixel memory. The result fields are written after a complete
 * decode, and a failed path leaves the object empty for the next one.
 */
#include "image/pngimagedata.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <png.h>

#include "base/array.h"
#include "base/string.h"
#include "log.h"
#include "platform.h"
#include "system.h"

namespace qub
{

namespace
{

// Constant-initialised, so its fields are set before Register runs during dynamic initialisation.
constinit ImageLoader g_loader = {OpenImageData<PngImageData>, 100, nullptr};
[[maybe_unused]] bool const g_registered = ImageLoader::Register(&g_loader);

bool HasPngExtension(char const *path)
{
    size_t n = strlen(path);
    return n >= 4 && path[n - 4] == '.' && (path[n - 3] | 0x20) == 'p'
        && (path[n - 2] | 0x20) == 'n' && (path[n - 1] | 0x20) == 'g';
}

// libpng says only "Read Error" when the file ends early.
char const *Reason(png_image const &png, FILE *f)
{
    // The end-of-file flag belongs to the open stream, so callers ask for the reason before they
    // close it.
    return feof(f) ? "truncated file (it ends before its picture does)" : png.message;
}

} // namespace

PngImageData::~PngImageData() { Close(); }

bool PngImageData::Open(char const *name)
{
    // OpenPath overwrites m_pixels without freeing it, so the old buffer has to go first.
    Close();
    Array<String> paths = System::GetPathList(name);
    for (String const &path : paths)
        if (OpenPath(path.C()))
            return true;
    Log::Error("could not load %s\n", name);
    return false;
}

bool PngImageData::OpenPath(char const *path)
{
    FILE *f = OpenImageFile(path);
    if (!f)
        return false;

    // Files of other formats are another codec's business; only a file named
    // as a PNG is worth a message when it is not one.
    png_byte sig[8];
    // A file shorter than eight bytes fails here just like one with a wrong signature.
    if (fread(sig, 1, sizeof(sig), f) != sizeof(sig) || png_sig_cmp(sig, 0, sizeof(sig)) != 0)
    {
        if (HasPngExtension(path))
            Log::Error("error loading %s: not a PNG file\n", path);
        fclose(f);
        return false;
    }
    // libpng reads the signature itself, so it must start at byte 0 again.
    rewind(f);

    png_image png;
    memset(&png, 0, sizeof(png));
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_stdio(&png, f))
    {
        Log::Error("error loading %s: %s\n", path, Reason(png, f));
        png_image_free(&png);
        fclose(f);
        return false;
    }

    if (!ImageSizeAllowed(path, png.width, png.height))
    {
        png_image_free(&png);
        fclose(f);
        return false;
    }

    // The format must be set before the size is computed, as PNG_IMAGE_SIZE depends on it: 100 x
    // 50 pixels at four bytes each take 20000 bytes.
    png.format = PNG_FORMAT_RGBA;
    png.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    size_t bytes = PNG_IMAGE_SIZE(png);
    // malloc(0) may return null, which would be mistaken for running out of memory.
    uint8_t *pixels = (uint8_t *)malloc(bytes ? bytes : 1);
    if (!pixels)
    {
        Log::Error("error loading %s: out of memory for %u x %u pixels\n",
                   path, (unsigned)png.width, (unsigned)png.height);
        png_image_free(&png);
        fclose(f);
        return false;
    }

    // A row stride of 0 asks for tightly packed rows, which is the layout the buffer was sized
    // for.
    if (!png_image_finish_read(&png, nullptr, pixels, 0, nullptr))
    {
        Log::Error("error loading %s: %s\n", path, Reason(png, f));
        png_image_free(&png);
        free(pixels);
        fclose(f);
        return false;
    }

    png_image_free(&png);
    fclose(f);
    m_pixels = pixels;
    m_size = ivec2((int)png.width, (int)png.height);
    m_format = PixelFormat::Rgba8;
    return true;
}

bool PngImageData::Close()
{
    // free accepts null, so Close may run repeatedly, from Open as well as from the destructor.
    free(m_pixels);
    m_pixels = nullptr;
    return true;
}

} // namespace qub

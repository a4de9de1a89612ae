#include "image/pngwriter.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <png.h>

#include "log.h"

namespace qub
{

namespace
{

// libpng's own handlers would print to standard error beside the log, and
// could change errno, which says why a write failed: the caller says it.
void Failed(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void Warned(png_structp, png_const_charp) {}

// libpng reports errors by longjmp; nothing with a destructor lives in here.
bool Encode(FILE *file, uint8_t const *pixels, int width, int height)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Failed, Warned);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)height, 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, pixels + (size_t)y * (size_t)width * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool WritePng(char const *path, uint8_t const *rgba, ivec2 size)
{
    if (size.x <= 0 || size.y <= 0)
    {
        Log::Error("cannot write empty frame to %s\n", path);
        return false;
    }
    FILE *file = fopen(path, "wb");
    if (!file)
    {
        Log::Error("cannot open %s for writing: %s\n", path, strerror(errno));
        return false;
    }
    errno = 0;
    bool ok = Encode(file, rgba, size.x, size.y);
    int error = ok ? 0 : errno;
    // Most of a full disk shows only here, when the last buffer goes out.
    if (fclose(file) != 0 && ok)
    {
        error = errno;
        ok = false;
    }
    if (!ok)
    {
        Log::Error("cannot write PNG %s: %s\n", path, error ? strerror(error) : "the encoder failed");
        // No half-written file that looks like a picture.
        remove(path);
    }
    return ok;
}

} // namespace qub

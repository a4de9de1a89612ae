#include "image/sdlimagedata.h"

#include <SDL.h>
#include <SDL_image.h>
#include <cstring>

#include "base/array.h"
#include "base/string.h"
#include "image/imageheader.h"
#include "log.h"
#include "platform.h"
#include "system.h"

namespace qub
{

namespace
{

constinit ImageLoader g_loader = {OpenImageData<SdlImageData>, 50, nullptr};
[[maybe_unused]] bool const g_registered = ImageLoader::Register(&g_loader);

// Channel masks that put the bytes R, G, B, A in this order in memory.
#if SDL_BYTEORDER == SDL_BIG_ENDIAN
constexpr Uint32 kRmask = 0xFF000000, kGmask = 0x00FF0000, kBmask = 0x0000FF00, kAmask = 0x000000FF;
#else
constexpr Uint32 kRmask = 0x000000FF, kGmask = 0x0000FF00, kBmask = 0x00FF0000, kAmask = 0xFF000000;
#endif

// Besides the masks this compares the row length: a surface 3 pixels wide must have a pitch of
// exactly 12, as users of the pixel data get no pitch and step from row to row by width times
// four.
bool IsPackedRgba(SDL_Surface const *s)
{
    SDL_PixelFormat const *f = s->format;
    return f->BytesPerPixel == 4 && f->Rmask == kRmask && f->Gmask == kGmask
        && f->Bmask == kBmask && f->Amask == kAmask && s->pitch == s->w * 4;
}

// Returns the pixel as the number that SDL's masks and colour key refer to, so the byte order of
// the machine matters. On a little-endian one the three bytes 10, 20, 30 (hex) give 0x302010.
// memcpy is used for two and four bytes because p need not be aligned for a wider type.
Uint32 ReadPixel(uint8_t const *p, int bpp)
{
    switch (bpp)
    {
    case 1:
        return *p;
    case 2:
    {
        Uint16 v;
        memcpy(&v, p, 2);
        return v;
    }
    case 3:
#if SDL_BYTEORDER == SDL_BIG_ENDIAN
        return (Uint32)p[0] << 16 | (Uint32)p[1] << 8 | p[2];
#else
        return (Uint32)p[2] << 16 | (Uint32)p[1] << 8 | p[0];
#endif
    default:
    {
        Uint32 v;
        memcpy(&v, p, 4);
        return v;
    }
    }
}

// Pixel by pixel instead of SDL_BlitSurface: a damaged file can leave a
// loader's surface without a palette, or with indices beyond its palette,
// and the blitter then reads out of bounds. Colour-keyed pixels become
// transparent; without an alpha mask every pixel is opaque.
bool ConvertToRgba(SDL_Surface const *src, SDL_Surface *dst)
{
    SDL_PixelFormat *f = src->format;
    int bpp = f->BytesPerPixel;
    // Everything the loops below rely on is checked before the first read. A pitch shorter than a
    // row, which includes a negative one, would make rows overlap or run backwards. Null pixels
    // are accepted for a surface of width 0, where nothing is read.
    if (bpp < 1 || bpp > 4 || (src->w && !src->pixels) || src->pitch < src->w * bpp)
        return false;
    SDL_Palette const *pal = f->palette;
    if (bpp == 1 && (!pal || !pal->colors))
        return false;
    bool keyed = (src->flags & SDL_SRCCOLORKEY) != 0;
    for (int y = 0; y < src->h; ++y)
    {
        // The row offset is computed in size_t, so that y times pitch cannot overflow an int on a
        // large picture.
        uint8_t const *in = (uint8_t const *)src->pixels + (size_t)y * src->pitch;
        uint8_t *out = (uint8_t *)dst->pixels + (size_t)y * dst->pitch;
        for (int x = 0; x < src->w; ++x, in += bpp, out += 4)
        {
            Uint32 v = ReadPixel(in, bpp);
            Uint8 r = 0, g = 0, b = 0, a = SDL_ALPHA_OPAQUE;
            if (bpp == 1)
            {
                // An index beyond the palette leaves the defaults, opaque black: with 16 colours,
                // index 20 reads nothing from the table.
                if ((int)v < pal->ncolors)
                {
                    r = pal->colors[v].r;
                    g = pal->colors[v].g;
                    b = pal->colors[v].b;
                }
            }
            else
                SDL_GetRGBA(v, f, &r, &g, &b, &a);
            // The key is compared with the raw pixel value, which for a palette surface is the
            // index, not the colour. Two indices of the same colour are thus told apart.
            if (keyed && v == f->colorkey)
                a = 0;
            out[0] = r;
            out[1] = g;
            out[2] = b;
            out[3] = a;
        }
    }
    return true;
}

// A stream over SDL's own for the file (`inner`) whose reads stop once
// the program quits (DecodeShouldStop): the loader then sees the file end
// and is done at once.
struct StoppingReads
{
    SDL_RWops *inner;
    int64_t lastlook = 0;
    bool stopped = false;
};

int SDLCALL StoppingRead(SDL_RWops *rw, void *ptr, int size, int maxnum)
{
    StoppingReads *s = (StoppingReads *)rw->hidden.unknown.data1;
    if (!s->stopped && DecodeShouldStop(s->lastlook))
        s->stopped = true;
    return s->stopped ? -1 : SDL_RWread(s->inner, ptr, size, maxnum);
}

int SDLCALL StoppingSeek(SDL_RWops *rw, int offset, int whence)
{
    return SDL_RWseek(((StoppingReads *)rw->hidden.unknown.data1)->inner, offset, whence);
}

int SDLCALL NoWrite(SDL_RWops *, void const *, int, int) { return -1; }

// Frees the stream itself; `inner` is its maker's to close.
int SDLCALL FreeStream(SDL_RWops *rw)
{
    SDL_FreeRW(rw);
    return 0;
}

} // namespace

SdlImageData::~SdlImageData() { Close(); }

SDL_Surface *SdlImageData::LoadPath(char const *path, bool &stopped)
{
    ImageHeader h = ReadImageHeader(path);
    SDL_Surface *(*load)(SDL_RWops *) = nullptr;
    switch (h.kind)
    {
    case ImageFileKind::Bmp:
        load = IMG_LoadBMP_RW;
        break;
    case ImageFileKind::Jpeg:
        load = IMG_LoadJPG_RW;
        break;
    case ImageFileKind::Tga:
        load = IMG_LoadTGA_RW;
        break;
    case ImageFileKind::Png:
        return nullptr;
    case ImageFileKind::Unknown:
        // A file that would not open was told of by the PNG codec, which
        // asks first.
        if (h.opened)
            Log::Error("error loading %s: not a BMP, JPEG or TGA file\n", path);
        return nullptr;
    }

    if (!h.sized)
    {
        Log::Error("error loading %s: damaged header\n", path);
        return nullptr;
    }
    if (!ImageSizeAllowed(path, h.width, h.height))
        return nullptr;
    if (h.kind == ImageFileKind::Jpeg && !JpegScansAllowed(path, h.scans))
        return nullptr;
    if (h.truncated)
    {
        Log::Error("error loading %s: truncated file\n", path);
        return nullptr;
    }

    FILE *f = Platform::OpenDataFile(path, true);
    if (!f)
        return nullptr;
    // Owns the stream from here on, and closes it with itself.
    StoppingReads reads{SDL_RWFromFP(f, 1)};
    SDL_RWops *rw = reads.inner ? SDL_AllocRW() : nullptr;
    if (!rw)
    {
        if (reads.inner)
            SDL_RWclose(reads.inner);
        else
            fclose(f);
        return nullptr;
    }
    rw->read = StoppingRead;
    rw->seek = StoppingSeek;
    rw->write = NoWrite;
    rw->close = FreeStream;
    rw->hidden.unknown.data1 = &reads;
    SDL_Surface *surface = load(rw);
    SDL_RWclose(rw);
    SDL_RWclose(reads.inner);
    if (reads.stopped)
    {
        stopped = true;
        if (surface)
            SDL_FreeSurface(surface);
        Log::Error("error loading %s: stopped: the program is quitting\n", path);
        return nullptr;
    }
    if (!surface)
    {
        Log::Error("error loading %s: %s\n", path, IMG_GetError());
        return nullptr;
    }
    // The header and the loader may disagree on a damaged file.
    if (!ImageSizeAllowed(path, surface->w, surface->h))
    {
        SDL_FreeSurface(surface);
        return nullptr;
    }
    if (IsPackedRgba(surface))
        return surface;

    SDL_Surface *rgba = SDL_CreateRGBSurface(SDL_SWSURFACE, surface->w, surface->h, 32,
                                             kRmask, kGmask, kBmask, kAmask);
    if (!rgba)
        Log::Error("error loading %s: %s\n", path, SDL_GetError());
    else if (!ConvertToRgba(surface, rgba))
    {
        Log::Error("error loading %s: damaged pixel format\n", path);
        SDL_FreeSurface(rgba);
        rgba = nullptr;
    }
    SDL_FreeSurface(surface);
    return rgba;
}

bool SdlImageData::Open(char const *name)
{
    Close();
    SDL_Surface *surface = nullptr;
    Array<String> paths = System::GetPathList(name);
    bool stopped = false;
    for (String const &path : paths)
        if ((surface = LoadPath(path.C(), stopped)) || stopped)
            break;
    if (!surface)
    {
        Log::Error("could not load image %s\n", name);
        return false;
    }
    m_surface = surface;
    m_size = ivec2(surface->w, surface->h);
    m_format = PixelFormat::Rgba8;
    return true;
}

bool SdlImageData::Close()
{
    if (m_surface)
        SDL_FreeSurface(m_surface);
    m_surface = nullptr;
    return true;
}

uint8_t *SdlImageData::GetData()
{
    return m_surface ? (uint8_t *)m_surface->pixels : nullptr;
}

} // namespace qub

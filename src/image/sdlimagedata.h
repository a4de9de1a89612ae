// The file codec of priority 50: BMP, JPEG and TGA through SDL_image.
// Each file is identified by its signature (TGA, which has none, by a name
// ending in ".tga") and handed to that format's loader only. SDL_image's
// other loaders are not used: its GIF and PNG readers loop for ever on
// some truncated files, its XPM reader crashes on damaged ones and its TIFF
// reader leaks on them; PNG belongs to the PNG codec anyway, so PNG files
// are passed over silently.
//
// The size a header claims is checked against kMaxImageSide before a loader
// runs (the loaders allocate and clear the whole surface up front), and a
// TGA file must be long enough for it (its loader ignores short reads). Every
// result is delivered as Rgba8 with tightly packed rows: a surface in any
// other layout (fewer bytes per pixel, another channel order, no alpha
// mask, padded rows) is converted into an R, G, B, A surface first.
//
// A file that exists but is refused or does not decode logs "error loading
// <path>: <reason>" and the next path is tried; when no path gave a
// picture: "could not load image <name>". A decode stopped because the
// program quits (SetDecodeInterruptCheck) tries no other path.
//
// Used through Image::Create, on whichever thread is ticking; SDL_image's
// loaders touch no video state, so no SDL initialisation is needed.
#pragma once

#include "image/image.h"

struct SDL_Surface;

namespace qub
{

class SdlImageData : public ImageData
{
public:
    ~SdlImageData() override;

    bool Open(char const *name) override;
    bool Close() override;
    uint8_t *GetData() override;

    SDL_Surface *m_surface = nullptr;

private:
    // The decoded surface of one file in packed R, G, B, A, or null with
    // the reason logged; `stopped` is set when the program's quit stopped it.
    static SDL_Surface *LoadPath(char const *path, bool &stopped);
};

} // namespace qub

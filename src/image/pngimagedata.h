// The file codec of highest priority (100): PNG through libpng's simplified
// API. Every PNG colour type (palette, grey, grey with alpha, RGB, RGBA, any
// bit depth) comes out as Rgba8; 16-bit channels without gamma information
// are taken as sRGB and scaled down, not treated as linear light.
//
// A candidate path whose file does not exist is skipped silently, and so is
// a file of another format unless its name ends in ".png". A file that
// should decode but does not (not a PNG under a .png name, truncated,
// corrupt, larger than kMaxImageSide) logs "error loading <path>: <reason>"
// and the next path is tried. When no path gave a picture: "could not load
// <name>". Decoding is streamed from the file, so memory stays
// bounded by the picture's (limited) size.
//
// Used through Image::Create, on whichever thread is ticking; an instance
// is never shared between threads.
#pragma once

#include "image/image.h"

namespace qub
{

class PngImageData : public ImageData
{
public:
    ~PngImageData() override;

    bool Open(char const *name) override;
    bool Close() override;
    uint8_t *GetData() override { return m_pixels; }

    // Decodes one file; on failure logs the reason and returns false,
    // silently when the file does not exist.
    bool OpenPath(char const *path);

    uint8_t *m_pixels = nullptr;
};

} // namespace qub

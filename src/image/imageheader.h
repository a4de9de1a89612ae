// Identifies a picture file from its first bytes and reads the size its
// header claims, without decoding anything. The SDL_image codec uses it to
// hand a file only to the one loader made for it, and to refuse enormous
// claimed sizes before a loader allocates (and clears) the surface.
//
// Pure file reading, callable from any thread.
#pragma once

#include "math/vector.h"

namespace qub
{

enum class ImageFileKind
{
    Unknown, // no signature this module knows
    Png,
    Bmp,
    Jpeg,
    Tga, // has no signature: recognised by a name ending in ".tga"
};

struct ImageHeader
{
    // False when nothing under the path opens as a regular file: missing,
    // or a directory, a device, no right to read it (which the codec that
    // asks first tells).
    bool opened = false;
    ImageFileKind kind = ImageFileKind::Unknown;
    // The claimed size; false when the header is cut short or inconsistent.
    bool sized = false;
    // Up to 32-bit claims; negative heights (top-down BMPs) are made positive.
    long long width = 0, height = 0;
    // The file is shorter than the least its claimed picture takes (worked
    // out for TGA only, whose loader would not notice).
    bool truncated = false;
    // JPEG: its scans, counted up to kMaxJpegScans (image.h) + 1.
    int scans = 0;
};

ImageHeader ReadImageHeader(char const *path);

} // namespace qub

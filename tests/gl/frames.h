// Where GL tests leave the frames they capture, for a person to look at:
// <build>/test-frames/<driver>/<name>.png (one folder per driver, since the
// GL tests run on two).
#pragma once

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "glcontext.h"
#include "gpu/framecapture.h"
#include "image/pngwriter.h"

namespace qub::test
{

inline std::string FramePath(char const *name)
{
    std::filesystem::path dir = std::filesystem::path(QUB_BINARY_DIR) / "test-frames" / GlContext::DriverName();
    std::filesystem::create_directories(dir);
    return (dir / (std::string(name) + ".png")).string();
}

// Captures the whole window's back buffer and saves it under name.
inline FrameCapture CaptureFrame(char const *name)
{
    FrameCapture frame = FrameCapture::Read(GlContext::Size());
    WritePng(FramePath(name).c_str(), frame.Data(), frame.GetSize());
    return frame;
}

// How many pixels' colours differ between two frames (all of them when
// the sizes do).
inline int DifferingPixels(FrameCapture const &a, FrameCapture const &b)
{
    ivec2 size = a.GetSize();
    if (size != b.GetSize())
        return std::max(size.x * size.y, b.GetSize().x * b.GetSize().y);
    int differ = 0;
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            differ += memcmp(a.Pixel(x, y), b.Pixel(x, y), 3) != 0;
    return differ;
}

} // namespace qub::test

// Where GL tests leave the frames they capture, for a person to look at:
// <build>/test-frames/<driver>/<name>.png (one folder per driver, since the
// GL tests run on two).
#pragma once

#include <filesystem>
#include <string>

#include "glcontext.h"
#include "gpu/framecapture.h"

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
    frame.WritePng(FramePath(name).c_str());
    return frame;
}

} // namespace qub::test

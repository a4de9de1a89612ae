// The GL context of a test binary: one window (640x480, double-buffered,
// 16-bit depth, opened through windowsystem.h as the program opens it), opened on
// first use and kept until the process ends, with Video::Setup run on it,
// so GLEW and g_renderer exist and the ticker's draw pass clears the frame.
//
// Main thread only: the thread that opened it owns the context.
#pragma once

#include <gtest/gtest.h>

#include "math/vector.h"

namespace qub::test
{

class GlContext
{
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;

    // False (and the window's Error line) when no window can be opened.
    static bool Open();
    static ivec2 Size() { return ivec2(kWidth, kHeight); }

    // Back to the state right after Video::Setup: a ticker reset for tests
    // (no entity but the scene's own camera may be left) with the video
    // draw hooks, the renderer's defaults sent again, a fresh scene whose
    // camera is the ticker's one (pending) entity, no program and no array
    // buffer bound, no attribute array enabled, GL call counters at 0.
    static void ResetState();

    // "llvmpipe", "softpipe"...: the first word of GL_RENDERER.
    static char const *DriverName();

    // Keeps every library loaded so far (the GL driver among them) loaded
    // until exit, so that LeakSanitizer can still name their frames there.
    // Open calls it; programs that make their own window call it after.
    static void KeepLibrariesLoaded();
};

// Base for GL tests: opens the context and resets the state before each test.
class GlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GlContext::Open());
        GlContext::ResetState();
    }
};

} // namespace qub::test

// Frame capture: the back buffer read top row first, written as a PNG file
// that reads back to the same pixels.
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <cstring>
#include <png.h>
#include <vector>

#include "frames.h"
#include "glcontext.h"
#include "gpu/renderer.h"
#include "image/pngwriter.h"

using namespace qub;

namespace
{

// Marks GL rows with raw clears, captures the back buffer, and follows the same pixels through
// WritePng and libpng's reader. GL counts rows from the bottom and the capture from the top, so
// the red and blue edge rows reveal a missing flip. The clears must come before Read, which takes
// whatever the back buffer holds then.
class FrameCaptureTest : public test::GlTest
{
};

// glClear obeys the scissor box, so one row changes; the clear colour stays changed afterwards.
void FillRows(int glrow, float r, float g, float b)
{
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, glrow, 640, 1);
    glClearColor(r, g, b, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

TEST_F(FrameCaptureTest, TopRowComesFirstAndThePngReadsBackTheSame)
{
    glClearColor(0.5f, 0.5f, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    FillRows(0, 1, 0, 0);   // GL's bottom row
    FillRows(479, 0, 0, 1); // GL's top row
    // The raw clears bypassed the renderer's cache. Setting both sides makes them agree even if
    // the cache skips an unchanged value.
    g_renderer->SetClearColor(vec4(0.1f, 0.2f, 0.3f, 1.0f));
    glClearColor(0.1f, 0.2f, 0.3f, 1.0f);

    FrameCapture frame = FrameCapture::Read(test::GlContext::Size());
    ASSERT_EQ(frame.GetSize(), ivec2(640, 480));
    uint8_t const *top = frame.Pixel(5, 0), *bottom = frame.Pixel(5, 479);
    EXPECT_EQ(top[0], 0);
    EXPECT_EQ(top[2], 255);
    EXPECT_EQ(bottom[0], 255);
    EXPECT_EQ(bottom[2], 0);
    // 0.5 * 255 = 127.5, expected as 128.
    EXPECT_EQ(frame.Pixel(320, 240)[1], 128);

    std::string path = test::FramePath("rows");
    ASSERT_TRUE(WritePng(path.c_str(), frame.Data(), frame.GetSize()));

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    image.format = PNG_FORMAT_RGBA;
    ASSERT_EQ(image.width, 640u);
    ASSERT_EQ(image.height, 480u);
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    EXPECT_EQ(0, memcmp(pixels.data(), frame.Data(), pixels.size()));
}

} // namespace

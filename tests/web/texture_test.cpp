// Textures on WebGL 1 (the browser's feature set, gpu/glfeatures_gles2.cpp):
// unsized formats, a BGRA picture swapped into a copy before its upload,
// and sides that are not powers of two clamped to the edges, without which
// WebGL samples the texture black.
#include <gtest/gtest.h>

#include <vector>

#include "glrecording.h"
#include "gpu/glfeatures.h"
#include "texture.h"

using namespace qub;
using namespace qub::test;

// Checks the feature flags, then creates textures on the recorder and reads back the parameters
// and uploads they caused. The texture cases rest on those flags: without m_npotrepeat some sizes
// must be clamped, and without m_sizedtextures the internal format is the plain GL_RGBA. Where the
// recorder is cleared decides what counts: before the constructor for the parameters, after it for
// the upload.
TEST(WebGlFeaturesTest, TheFeatureSetIsWebGls)
{
    Gl::Features const &f = Gl::GetFeatures();
    EXPECT_TRUE(f.m_glsles);
    EXPECT_FALSE(f.m_sizedtextures);
    EXPECT_FALSE(f.m_npotrepeat);
    EXPECT_FALSE(f.m_alphatest || f.m_polygonmode || f.m_hints || f.m_texture2denable || f.m_integerattributes
                 || f.m_quads);
}

class WebTextureTest : public RecordedGlTest
{
};

TEST_F(WebTextureTest, SidesThatAreNotPowersOfTwoClampToTheEdges)
{
    // One odd side is enough to clamp both directions, as in 48 x 32 and 64 x 24; a side of 1 is a
    // power of two.
    struct Case
    {
        ivec2 size;
        bool clamped;
    } const cases[] = {
        {ivec2(64, 32), false}, {ivec2(1, 1), false}, {ivec2(256, 128), false},
        {ivec2(48, 32), true},  {ivec2(64, 24), true}, {ivec2(3, 5), true},
    };
    for (Case const &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.size.x << " x " << c.size.y);
        Gl::Recorder::ClearCalls();
        {
            Texture t(c.size, PixelFormat::Rgba8);
            std::vector<Gl::RecordedCall> params = RecordedCalls(Gl::TexParameteri);
            std::vector<int64_t> names;
            for (Gl::RecordedCall const &p : params)
                names.push_back(p.Int(1));
            // The vectors are compared in order, filters before wraps, so a wrap set on a
            // power-of-two texture fails as well.
            std::vector<int64_t> want{GL_TEXTURE_MAG_FILTER, GL_TEXTURE_MIN_FILTER};
            if (c.clamped)
            {
                want.push_back(GL_TEXTURE_WRAP_S);
                want.push_back(GL_TEXTURE_WRAP_T);
            }
            EXPECT_EQ(names, want);
            for (Gl::RecordedCall const &p : params)
                if (p.Int(1) == GL_TEXTURE_WRAP_S || p.Int(1) == GL_TEXTURE_WRAP_T)
                    EXPECT_EQ(p.Int(2), GL_CLAMP_TO_EDGE);
        }
    }
}

TEST_F(WebTextureTest, BgraGoesUpAsRgbaFromACopy)
{
    std::vector<unsigned char> pixels(4 * 4 * 4, 0x40);
    struct Case
    {
        PixelFormat format;
        bool copied;
    } const cases[] = {{PixelFormat::Rgba8, false}, {PixelFormat::Bgra8, true}};
    for (Case const &c : cases)
    {
        SCOPED_TRACE((int)c.format);
        Texture t(ivec2(4, 4), c.format);
        // Drops whatever the constructor recorded, leaving just the calls of Upload.
        Gl::Recorder::ClearCalls();
        t.Upload(pixels.data());
        std::vector<Gl::RecordedCall> uploads = RecordedCalls(Gl::TexImage2D);
        ASSERT_EQ(uploads.size(), 1u);
        Gl::RecordedCall const &u = uploads[0];
        EXPECT_EQ(u.Int(2), GL_RGBA) << "internal format";
        EXPECT_EQ(u.Int(6), GL_RGBA) << "format";
        EXPECT_EQ(u.Int(7), GL_UNSIGNED_BYTE) << "type";
        // Argument 8 of glTexImage2D is the data pointer. It is only compared, never read: an
        // address other than the caller's shows that a copy was sent.
        EXPECT_EQ(u.m_args[8] != (double)(uintptr_t)pixels.data(), c.copied);
    }
}

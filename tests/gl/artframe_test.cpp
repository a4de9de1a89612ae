// The real art through the real scene, at the game's scale (its camera on
// the 640 x 480 window: two pixels a unit): all fourteen sprites of
// data/tiles.png and every printable character of data/font.png, and the
// title screen as the game lays it out. The frames are saved under
// <build>/test-frames/ for a person to look at; the checks here only catch
// a sheet or font that draws nothing or draws outside its cells.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "font.h"
#include "printers.h"
#include "scenetesting.h"
#include "text.h"

using namespace qub;
using test::PixelOf;

namespace
{

// The sprite sheet's tiles, in tile order.
ibox2 const kSheet[] = {
    {0, 0, 20, 20},    {20, 0, 40, 20},   {40, 0, 60, 20},   {60, 0, 80, 20},   {0, 20, 20, 40},
    {20, 20, 40, 40},  {40, 20, 60, 40},  {60, 20, 80, 40},  {80, 20, 100, 40}, {100, 20, 120, 40},
    {80, 0, 100, 20},  {100, 0, 120, 20}, {120, 0, 140, 20}, {140, 0, 160, 20},
};

class ArtFrameTest : public test::SceneGlTest
{
protected:
    ArtFrameTest() : m_data("art-frame") {}

    TileSet *Sheet()
    {
        TileSet *ts = new TileSet("data/tiles.png");
        for (ibox2 r : kSheet)
            ts->AddTile(r);
        return ts;
    }

    Text *Line(char const *s, vec3 pos, TextAlign align = TextAlign::Center)
    {
        Text *t = new Text(s);
        t->SetPos(pos);
        t->SetAlign(align);
        return t;
    }

    // Lit pixels (any channel above 40) in a window rectangle.
    static int Lit(FrameCapture const &f, ivec2 a, ivec2 b)
    {
        int n = 0;
        for (int y = a.y; y < b.y; ++y)
            for (int x = a.x; x < b.x; ++x)
            {
                uint8_t const *p = f.Pixel(x, y);
                n += p[0] > 40 || p[1] > 40 || p[2] > 40;
            }
        return n;
    }

    test::ProjectData m_data;
};

TEST_F(ArtFrameTest, EverySpriteAndEveryPrintableCharacter)
{
    TileSet *sheet = Sheet();
    ASSERT_EQ(sheet->GetImageSize(), ivec2(160, 40));
    // The sprites in a row, 2 units apart, as a thing draws them: 9 units
    // left of and 9 below its position.
    test::Sprites *s = new test::Sprites(Entity::DRAWGROUP_DEFAULT);
    for (int i = 0; i < 14; ++i)
        s->Add(sheet, i, vec3(-153.0f + 22.0f * (float)i, 60, 20));
    // The same ones enlarged, for a close look at a few.
    for (int i = 0; i < 7; ++i)
        s->Add(sheet, i * 2, vec3(-155.0f + 45.0f * (float)i, -110, 20), vec2(2, 2));

    std::string glyphs[3];
    for (int c = 32; c < 127; ++c)
        glyphs[(c - 32) / 32] += (char)c;
    for (int i = 0; i < 3; ++i)
        Line(glyphs[i].c_str(), vec3(0, 30.0f - 14.0f * (float)i, 50));
    Line("SCORE 00001200", vec3(-155, 100, 50), TextAlign::Left);
    Line("HIGH 00004500", vec3(155, 100, 50), TextAlign::Right);
    Line("you only get one shot! () to reload", vec3(0, -30, 50));
    Line("move: W A S D   fire: Space", vec3(0, -50, 50));

    Frame();
    Frame();
    FrameCapture f = test::CaptureFrame("art-sprites-and-glyphs");

    // Each sprite the game uses draws something (4 and 9 are blank), and
    // nothing outside its 20 x 20 cell.
    for (int i = 0; i < 14; ++i)
    {
        SCOPED_TRACE(testing::Message() << "tile " << i);
        float x = -153.0f + 22.0f * (float)i;
        ivec2 a = PixelOf(x, 80), b = PixelOf(x + 20, 60);
        if (i != 4 && i != 9)
        {
            EXPECT_GT(Lit(f, a, b), 12);
        }
        EXPECT_EQ(Lit(f, a - ivec2(4, 0), a + ivec2(0, 40)), 0);
    }
    // Each printable character but the space draws something within its
    // 8 x 8 cell.
    for (int c = 33; c < 127; ++c)
    {
        SCOPED_TRACE(testing::Message() << "character '" << (char)c << "'");
        int line = (c - 32) / 32, col = (c - 32) % 32;
        float x = -128.0f + 8.0f * (float)col, y = 30.0f - 14.0f * (float)line;
        EXPECT_GT(Lit(f, PixelOf(x, y + 8), PixelOf(x + 8, y)), 3);
    }
}

TEST_F(ArtFrameTest, TheTitleScreen)
{
    // The title and HUD lines where the game puts them, over black.
    struct
    {
        char const *text;
        float y;
    } const lines[] = {
        {"BREVANDOR", 30},
        {"a game by Tembrowicks", 0},
        {"for Frovinkale 28", -23.5f},
        {"you only get one shot! () to reload", -70},
        {"press fire to play", -90},
        {"move: W A S D   fire: Space", -110},
    };
    for (auto const &l : lines)
        Line(l.text, vec3(0, l.y, 50));
    Line("SCORE 00000000", vec3(-155, 100, 50), TextAlign::Left);
    Line("HIGH 00000000", vec3(155, 100, 50), TextAlign::Right);
    Frame();
    Frame();
    FrameCapture f = test::CaptureFrame("art-title");

    EXPECT_GT(Lit(f, PixelOf(-36, 38), PixelOf(36, 30)), 100);
    // Nothing strays outside the lines' cells.
    EXPECT_EQ(Lit(f, PixelOf(-160, 60), PixelOf(160, 50)), 0);
}

} // namespace

// Texts and fonts without GL: the alignment offsets, and the sharing of one
// font and one glyph tile set through the dictionaries, down to their
// release. What texts queue on the scene is in textdraw_test.cpp.
#include <gtest/gtest.h>

#include <vector>

#include "dict.h"
#include "font.h"
#include "imagefixtures.h"
#include "text.h"
#include "ticker.h"
#include "tickerdrain.h"
#include "tileset.h"

using namespace qub;

namespace
{

TEST(TextAlignmentTest, OffsetsOfTheFirstGlyph)
{
    struct Case
    {
        TextAlign align;
        int n, w, offset;
    } const cases[] = {
        {TextAlign::Left, 9, 8, 0},
        // "GAME OVER" centred: 72 units, starts 36 to the left.
        {TextAlign::Center, 9, 8, -36},
        // "HIGH %08d" right-aligned at 155 starts at 51.
        {TextAlign::Right, 13, 8, -104},
        {TextAlign::Center, 3, 8, -12},
        // 21 / 2 truncates toward zero.
        {TextAlign::Center, 3, 7, -10},
        {TextAlign::Right, 3, 7, -21},
        {TextAlign::Center, 0, 8, 0},
        // Unknown values draw like Left.
        {(TextAlign)3, 5, 8, 0},
        {(TextAlign)-1, 5, 8, 0},
    };
    for (Case c : cases)
        EXPECT_EQ(Text::Offset(c.align, c.n, c.w), c.offset) << (int)c.align << " " << c.n << "x" << c.w;
}

class TextTest : public testing::Test
{
protected:
    TextTest() : m_dirs("text") {}

    void SetUp() override
    {
        Ticker::ResetForTest();
        // A 7 x 7 font, so nothing here depends on the real one.
        m_dirs.Write(0, "fonts/seven.png", test::MakeRgbaPng(112, 112, std::vector<uint8_t>(112 * 112 * 4, 255)));
    }

    void TearDown() override { EXPECT_TRUE(test::DrainGameTicks(8)); }

    test::DataDirs m_dirs;
};

TEST_F(TextTest, TwoTextsShareOneFontAndOneTileSetUntilBothAreGone)
{
    int fonts = g_font_dict.UsedSlotCount(), tilesets = g_tileset_dict.UsedSlotCount();

    Text *a = new Text("SCORE", "fonts/seven.png");
    Text *b = new Text(String(""), "fonts/seven.png");
    Ticker::Ref(a);
    Ticker::Ref(b);
    EXPECT_EQ(a->DrawGroup(), 12);
    EXPECT_EQ(a->GetAlign(), TextAlign::Left);
    EXPECT_TRUE(a->GetPos() == vec3::zero);
    EXPECT_STREQ(a->GetText().C(), "SCORE");
    a->SetText("HIGH 00000000");
    a->SetPos(vec3(155, 110, 0));
    a->SetAlign(TextAlign::Right);
    EXPECT_STREQ(a->GetText().C(), "HIGH 00000000");
    EXPECT_TRUE(a->GetPos() == vec3(155, 110, 0));
    EXPECT_EQ(a->GetAlign(), TextAlign::Right);

    EXPECT_EQ(g_font_dict.UsedSlotCount(), fonts + 1);
    EXPECT_EQ(g_tileset_dict.UsedSlotCount(), tilesets + 1);
    int slot = g_font_dict.MakeSlot("fonts/seven.png");
    Font *font = static_cast<Font *>(g_font_dict.GetEntity(slot));
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->GetName(), "<font> fonts/seven.png");
    EXPECT_EQ(font->DrawGroup(), 5);
    EXPECT_EQ(font->RefCount(), 3); // two texts and this look-up
    g_font_dict.RemoveSlot(slot);
    EXPECT_EQ(font->GetGlyphSize(), ivec2(7, 7));
    TileSet *glyphs = font->GetTileSet();
    ASSERT_NE(glyphs, nullptr);
    EXPECT_STREQ(glyphs->GetName(), "<tileset> fonts/seven.png");
    EXPECT_EQ(glyphs->GetTileCount(), 256);
    EXPECT_EQ(glyphs->RefCount(), 1); // the font's

    // The first text going leaves the font to the second.
    Ticker::Unref(a);
    for (int i = 0; i < 3; ++i)
        Ticker::RunGameTick();
    EXPECT_EQ(font->RefCount(), 1);
    EXPECT_EQ(Ticker::EntityCount(), 3);

    // The last one takes the font with it, and the font its tile set.
    Ticker::Unref(b);
    for (int i = 0; i < 6 && Ticker::EntityCount(); ++i)
        Ticker::RunGameTick();
    EXPECT_EQ(Ticker::EntityCount(), 0);
    EXPECT_EQ(g_font_dict.UsedSlotCount(), fonts);
    EXPECT_EQ(g_tileset_dict.UsedSlotCount(), tilesets);
}

TEST_F(TextTest, AFontTakesTheTileSetAlreadySharedUnderItsPath)
{
    int slot = g_tileset_dict.MakeSlot("fonts/seven.png");
    TileSet *mine = new TileSet("fonts/seven.png", ivec2(0, 0), ivec2(16, 16));
    g_tileset_dict.SetEntity(slot, mine);

    Text *t = new Text("x", "fonts/seven.png");
    (void)t;
    int fslot = g_font_dict.MakeSlot("fonts/seven.png");
    Font *font = static_cast<Font *>(g_font_dict.GetEntity(fslot));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetTileSet(), mine);
    EXPECT_EQ(mine->RefCount(), 2);
    g_font_dict.RemoveSlot(fslot);
    g_tileset_dict.RemoveSlot(slot);
}

} // namespace

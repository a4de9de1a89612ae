// Texts drawn, on the GL recorder: where their glyphs are queued for each
// alignment (with the real 8 x 8 font and a 7 x 7 one), which tiles they
// use, and that the texts of one draw group share one batch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dict.h"
#include "font.h"
#include "printers.h"
#include "scenesupport.h"
#include "text.h"

using namespace qub;

namespace
{

class TextDrawTest : public test::SceneRecordedTest
{
protected:
    TextDrawTest() : m_data("text-unit") {}

    void SetUp() override
    {
        test::SceneRecordedTest::SetUp();
        test::GroupLog::Install();
    }

    // The glyphs text queued in its draw group, after one frame.
    static std::vector<Scene::TileRecord> const &Queued()
    {
        return test::GroupLog::Get().m_tiles[Entity::DRAWGROUP_HUD];
    }

    static Font *FontOf(char const *path)
    {
        int slot = g_font_dict.MakeSlot(path);
        Font *font = static_cast<Font *>(g_font_dict.GetEntity(slot));
        g_font_dict.RemoveSlot(slot);
        return font;
    }

    test::ProjectData m_data;
};

TEST_F(TextDrawTest, AlignmentMovesTheFirstGlyph)
{
    Text *t = new Text("GAME OVER");
    t->SetPos(vec3(0, 0, 50));
    t->SetAlign(TextAlign::Center);
    Frame();
    // The real font, not a test pattern cached under its name.
    ASSERT_EQ(FontOf(Font::kDefaultPath)->GetGlyphSize(), ivec2(8, 8));
    EXPECT_STREQ(FontOf(Font::kDefaultPath)->GetName(), "<font> data/font.png");

    // 9 characters, 72 units: from -36 on, 8 apart; the space takes its
    // place and queues nothing.
    std::string const text = "GAME OVER";
    std::vector<Scene::TileRecord> const &q = Queued();
    ASSERT_EQ(q.size(), 8u);
    int n = 0;
    for (int i = 0; i < (int)text.size(); ++i)
    {
        if (text[i] == ' ')
            continue;
        SCOPED_TRACE(testing::Message() << "glyph " << i);
        EXPECT_EQ(q[n].m_id, (int)(unsigned char)text[i]);
        EXPECT_EQ(q[n].m_pos, vec3(-36.0f + 8.0f * (float)i, 0, 50));
        EXPECT_EQ(q[n].m_scale, vec2(1, 1));
        ++n;
    }

    // The high-score line ends at 155.
    t->SetText("HIGH 00001234");
    t->SetPos(vec3(155, 100, 50));
    t->SetAlign(TextAlign::Right);
    Frame();
    ASSERT_EQ(Queued().size(), 12u);
    EXPECT_EQ(Queued().front().m_pos, vec3(51, 100, 50));
    EXPECT_EQ(Queued().back().m_pos, vec3(147, 100, 50));

    t->SetAlign(TextAlign::Left);
    Frame();
    EXPECT_EQ(Queued().front().m_pos, vec3(155, 100, 50));
    t->SetAlign((TextAlign)7);
    Frame();
    EXPECT_EQ(Queued().front().m_pos, vec3(155, 100, 50));

    // An empty text queues nothing.
    t->SetText("");
    Frame();
    EXPECT_EQ(Queued().size(), 0u);
    EXPECT_EQ(test::GroupLog::Get().m_draws[Entity::DRAWGROUP_HUD], 0);
}

TEST_F(TextDrawTest, SevenPixelGlyphsCentreRoundingTowardThePosition)
{
    m_data.Write("text-unit-seven.png", test::Picture(112, 112, {{0, 0, 112, 112, 255, 255, 255, 255}}));
    Text *t = new Text("abc", "text-unit-seven.png");
    t->SetAlign(TextAlign::Center);
    t->SetPos(vec3(20, -5, 0));
    Frame();
    ASSERT_EQ(Queued().size(), 3u);
    // 21 / 2 is 10.
    EXPECT_EQ(Queued()[0].m_pos, vec3(10, -5, 0));
    EXPECT_EQ(Queued()[1].m_pos, vec3(17, -5, 0));
    EXPECT_EQ(Queued()[2].m_pos, vec3(24, -5, 0));
}

TEST_F(TextDrawTest, EveryByteButTheSpaceIsTheTileOfItsNumber)
{
    std::string all;
    for (int c = 1; c < 256; ++c)
        all += (char)c;
    Text *t = new Text(all.c_str());
    t->SetPos(vec3(-1000, 0, 0));
    Frame();
    std::vector<Scene::TileRecord> const &q = Queued();
    ASSERT_EQ(q.size(), 254u);
    int n = 0;
    for (int c = 1; c < 256; ++c)
    {
        if (c == ' ')
            continue;
        EXPECT_EQ(q[n].m_id, c);
        EXPECT_EQ(q[n].m_pos.x, -1000.0f + 8.0f * (float)(c - 1)) << c;
        ++n;
    }
}

TEST_F(TextDrawTest, TextsOfOneGroupShareOneBatch)
{
    Text *a = new Text("SCORE 00000100");
    Text *b = new Text("HIGH 00000100");
    a->SetPos(vec3(-155, 100, 50));
    b->SetPos(vec3(155, 100, 50));
    b->SetAlign(TextAlign::Right);
    Frame();
    EXPECT_EQ(Queued().size(), 25u);
    EXPECT_EQ(test::GroupLog::Get().m_draws[Entity::DRAWGROUP_HUD], 1);
    // The font and its tile set draw nothing of their own.
    EXPECT_EQ(test::GroupLog::Get().m_draws[Entity::DRAWGROUP_BEFORE], 0);
}

} // namespace

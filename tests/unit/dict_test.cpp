// The entity dictionary on real entities driven by the ticker: sharing by
// name, the slot rules, giving back, and the messages. Every test leaves
// the ticker empty.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "dict.h"
#include "entity.h"
#include "logcapture.h"
#include "ticker.h"
#include "tickerdrain.h"

using namespace qub;
using qub::test::LogCapture;

namespace
{

int g_destroyed = 0;

class Named : public Entity
{
public:
    explicit Named(std::string name) : m_name(std::move(name)) {}
    ~Named() override { ++g_destroyed; }
    char const *GetName() override { return m_name.c_str(); }

private:
    std::string m_name;
};

// The calling pattern of every user: the shared entity of `name`, made
// with `fullname` when the dictionary has none.
Entity *Use(Dict &dict, char const *name, std::string const &fullname, int *slot = nullptr)
{
    int id = dict.MakeSlot(name);
    if (!dict.GetEntity(id))
        dict.SetEntity(id, new Named(fullname));
    if (slot)
        *slot = id;
    return dict.GetEntity(id);
}

std::string Pointer(void const *p)
{
    char buf[32];
    snprintf(buf, sizeof(buf), "%p", p);
    return buf;
}

class DictTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Ticker::ResetForTest();
        g_destroyed = 0;
    }

    void TearDown() override { EXPECT_TRUE(test::DrainGameTicks(1000)); }

    // Runs game ticks until the ticker has deleted what was scheduled.
    static void Settle()
    {
        for (int i = 0; i < 3; ++i)
            Ticker::RunGameTick();
    }
};

} // namespace

TEST_F(DictTest, UsersOfOneNameShareOneEntity)
{
    Dict dict;
    int first, second;
    Entity *a = Use(dict, "data/font.png", "<font> data/font.png", &first);
    // SetEntity took over the ticker's autorelease reference.
    EXPECT_FALSE(a->IsAutoreleased());
    EXPECT_EQ(a->RefCount(), 1);

    // Letter case does not matter, and nothing new is made.
    Entity *b = Use(dict, "Data/FONT.png", "<font> unused", &second);
    // Two give-backs follow: a second entity or a missing reference would
    // end the program at the second one.
    ASSERT_EQ(a, b);
    ASSERT_EQ(first, second);
    ASSERT_EQ(a->RefCount(), 2);
    EXPECT_EQ(dict.SlotCount(), 1);
    EXPECT_EQ(dict.UsedSlotCount(), 1);

    // The first give-back leaves it alive; the last empties the slot and
    // lets the ticker delete it.
    dict.RemoveSlot(first);
    Settle();
    ASSERT_EQ(g_destroyed, 0);
    EXPECT_EQ(dict.GetEntity(first), a);
    EXPECT_EQ(a->RefCount(), 1);

    dict.RemoveSlot(a);
    EXPECT_EQ(dict.GetEntity(first), nullptr);
    EXPECT_EQ(dict.UsedSlotCount(), 0);

    // A dying entity is never handed out again: the same name gets the
    // emptied slot and a fresh entity while the old one still waits for
    // deletion.
    int again;
    Entity *c = Use(dict, "data/font.png", "<font> data/font.png", &again);
    EXPECT_EQ(again, first);
    EXPECT_NE(c, a);
    EXPECT_EQ(c->RefCount(), 1);
    Settle();
    EXPECT_EQ(g_destroyed, 1);
    dict.RemoveSlot(again);
}

TEST_F(DictTest, TheWalkStopsAtTheFirstEmptySlot)
{
    Dict dict;
    int font, tiles;
    Use(dict, "data/font.png", "<font> data/font.png", &font);
    Use(dict, "data/tiles.png", "<tileset> data/tiles.png", &tiles);
    ASSERT_EQ(font, 0);
    ASSERT_EQ(tiles, 1);

    // With slot 0 empty, the name in slot 1 is not found: slot 0 comes
    // back for a second entity of that name.
    dict.RemoveSlot(font);
    // Every slot is given back at the end; one left empty would be fatal.
    ASSERT_EQ(dict.MakeSlot("data/tiles.png"), 0);
    EXPECT_EQ(dict.GetEntity(0), nullptr);
    EXPECT_EQ(dict.UsedSlotCount(), 2);
    dict.SetEntity(0, new Named("<tileset> data/tiles.png"));

    // No empty slot: a new name gets a new slot at the end.
    int n = dict.SlotCount();
    ASSERT_EQ(dict.MakeSlot("data/other.png"), n);
    EXPECT_EQ(dict.SlotCount(), n + 1);
    EXPECT_EQ(dict.GetEntity(n), nullptr);
    dict.SetEntity(n, new Named("<tileset> data/other.png"));

    for (int id = 0; id < dict.SlotCount(); ++id)
        dict.RemoveSlot(id);
    EXPECT_EQ(dict.UsedSlotCount(), 0);
}

TEST_F(DictTest, SlotNameIsTheEntityNameWithoutItsTag)
{
    struct Case
    {
        char const *entityname, *slotname;
    };
    Case const cases[] = {
        {"<tileset> data/tiles.png", "data/tiles.png"},
        {"<font>   data/font.png", "data/font.png"},
        {"<font>\t data/font.png", "data/font.png"},
        {"<a>>>b", "b"},
        {"<a>> <b> c", "<b> c"},
        {"<unterminated name", ""},
        {"<entity>", ""},
        {"plain name", "plain name"},
        {" <tag> x", " <tag> x"},
        {"", ""},
    };
    for (Case const &c : cases)
        EXPECT_STREQ(Dict::SlotName(c.entityname), c.slotname) << c.entityname;

    // A name is matched only as a whole, without its tag.
    Dict dict;
    int id;
    Use(dict, "data/tiles.png", "<tileset> data/tiles.png", &id);
    int other = dict.MakeSlot("data/tiles");
    ASSERT_NE(other, id);
    dict.SetEntity(other, new Named("<tileset> data/tiles"));
    int tagged = dict.MakeSlot("<tileset> data/tiles.png");
    ASSERT_NE(tagged, id);
    dict.SetEntity(tagged, new Named("<tileset> <tileset> data/tiles.png"));
    for (int i = 0; i < dict.SlotCount(); ++i)
        dict.RemoveSlot(i);
}

TEST_F(DictTest, RemovingAnUnregisteredEntityOnlyLogs)
{
    Dict dict;
    int id;
    Entity *held = Use(dict, "data/a.png", "<tileset> data/a.png", &id);
    Named *stranger = new Named("<tileset> data/b.png");
    LogCapture log;
    dict.RemoveSlot(stranger);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                               "ERROR: removing unregistered entity " + Pointer(stranger) +
                               " (<tileset> data/b.png)\n"}));
    EXPECT_EQ(held->RefCount(), 1);
    EXPECT_EQ(dict.UsedSlotCount(), 1);
    dict.RemoveSlot(id);
}

TEST_F(DictTest, TeardownReportsSlotsNeverGivenBack)
{
    Entity *kept = nullptr;
    LogCapture log;
    {
        Dict dict;
        kept = Use(dict, "data/kept.png", "<tileset> data/kept.png");
        Use(dict, "data/back.png", "<tileset> data/back.png");
        dict.RemoveSlot(1);
        log.Clear();
    }
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"ERROR: still 1 entities in dict\n"}));
    // The entity is not touched: its user still holds it.
    ASSERT_EQ(kept->RefCount(), 1);
    Ticker::Unref(kept);

    log.Clear();
    {
        Dict dict;
        Use(dict, "data/back.png", "<tileset> data/back.png");
        dict.RemoveSlot(0);
    }
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(DictTest, ProcessWideDictionariesAreDistinctAndEmpty)
{
    EXPECT_NE(&g_tileset_dict, &g_font_dict);
    EXPECT_EQ(g_tileset_dict.UsedSlotCount(), 0);
    EXPECT_EQ(g_font_dict.UsedSlotCount(), 0);
}

using DictDeathTest = DictTest;

TEST_F(DictDeathTest, SlotNumbersOutOfRangeAreFatal)
{
    Dict empty;
    EXPECT_DEATH(empty.GetEntity(0), "assertion at dict:[0-9]+: m_entities.Count\\(\\) > 0");
    Dict dict;
    dict.MakeSlot("data/a.png");
    EXPECT_DEATH(dict.GetEntity(1), "assertion at base/array:[0-9]+: ");
    EXPECT_DEATH(dict.GetEntity(-1), "assertion at base/array:[0-9]+: n >= 0");
    // Giving back a slot nobody filled is a programming error too.
    EXPECT_DEATH(dict.RemoveSlot(0), "assertion at ticker:[0-9]+: dereferencing null entity");
    EXPECT_DEATH(dict.RemoveSlot((Entity *)nullptr), "assertion at dict:[0-9]+: entity");
    dict.SetEntity(0, new Named("<tileset> data/a.png"));
    dict.RemoveSlot(0);
}

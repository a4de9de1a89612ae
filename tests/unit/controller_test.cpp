// Controllers over successive game ticks: slot edges, bindings by name and
// their warnings, the registry, and the axis combination rules.
#include <gtest/gtest.h>

#include "input/controller.h"
#include "input/keys.h"
#include "logcapture.h"
#include "ticker.h"
#include "tickerdrain.h"

using namespace qub;
using qub::test::LogCapture;

namespace
{

// Supplies a keyboard and a pad that controllers can find by the names "Keyboard" and "TestPad".
// Input set on them reaches a controller at the next game tick, so the tests alternate between
// changing a device and running a tick.
class ControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_keyboard = Keys::CreateKeyboard();
        m_pad = new InputDevice("TestPad");
        // Axis numbers follow the order of adding: SetAxis(0, ...) moves X and SetAxis(1, ...)
        // moves Y.
        m_pad->AddAxis("X");
        m_pad->AddAxis("Y");
        m_pad->AddAxis("Z");
    }

    void TearDown() override
    {
        // The controllers have to go first, because their ticks read the devices they are bound
        // to. Deleting a device while a controller still ticks would leave it reading freed
        // memory.
        EXPECT_TRUE(test::DrainGameTicks(10));
        delete m_pad;
        delete m_keyboard;
    }

    // Changes the device state and nothing else. No slot or axis follows until a game tick has
    // run.
    void Key(char const *name, bool down) { m_keyboard->SetKey(m_keyboard->FindKey(name), down); }

    InputDevice *m_keyboard;
    InputDevice *m_pad;
};

} // namespace

TEST_F(ControllerTest, FireEdgeOverSuccessiveTicks)
{
    Controller *c = new Controller("Menu");
    KeyBinding &fire = c->GetKey(4);
    // Three keys share this slot, which is down while at least one of them is down.
    fire.Bind("Keyboard", "Space");
    fire.Bind("Keyboard", "Return");
    fire.Bind("Keyboard", "Tab");

    struct Step
    {
        char const *key; // toggled before the tick, or null
        bool down;
        // Expected IsPressed and WasPressed after the tick. Despite its name, WasPressed is true
        // just for the update in which the slot goes from up to down.
        bool pressed, was;
    };
    // Rows build on each other, since a key stays as it was left. Return goes down while Space
    // holds the slot, so there is no edge; Space then goes up, and Return alone keeps the slot
    // down.
    Step const steps[] = {
        {nullptr, false, false, false},  // nothing held
        {"Space", true, true, true},     // the update that first sees it
        {nullptr, false, true, false},   // still held: no new edge
        {"Return", true, true, false},   // a second key while the first is held
        {"Space", false, true, false},   // releasing one of two held keys
        {"Return", false, false, false}, // all released
        {"Tab", true, true, true},       // a new press is a new edge
        {"Tab", false, false, false},
    };
    for (Step const &s : steps)
    {
        if (s.key)
            Key(s.key, s.down);
        Ticker::RunGameTick();
        SCOPED_TRACE(s.key ? s.key : "(none)");
        EXPECT_EQ(fire.IsPressed(), s.pressed);
        EXPECT_EQ(fire.WasPressed(), s.was);
    }
}

TEST_F(ControllerTest, SlotsAreUpUntilFirstTickAndIndependent)
{
    Controller *c = new Controller("Default");
    c->GetKey(0).Bind("Keyboard", "Left");
    c->GetKey(0).Bind("Keyboard", "A");
    c->GetKey(1).Bind("Keyboard", "Right");
    Key("A", true);
    // "A" is already down on the device, but the slot reports what its last update saw, and there
    // has been none yet.
    EXPECT_FALSE(c->GetKey(0).IsPressed());
    Ticker::RunGameTick();
    EXPECT_TRUE(c->GetKey(0).IsPressed());
    EXPECT_FALSE(c->GetKey(1).IsPressed());
    for (int n = 2; n < Controller::kKeySlots; ++n)
        EXPECT_FALSE(c->GetKey(n).IsPressed()) << n;
}

TEST_F(ControllerTest, PressAndReleaseBetweenUpdatesIsNotSeen)
{
    Controller *c = new Controller("Menu");
    c->GetKey(4).Bind("Keyboard", "Space");
    Ticker::RunGameTick();
    // A slot samples the key at each tick and does not queue events, so a press and release
    // between two ticks leaves no trace.
    Key("Space", true);
    Key("Space", false);
    Ticker::RunGameTick();
    EXPECT_FALSE(c->GetKey(4).IsPressed());
    EXPECT_FALSE(c->GetKey(4).WasPressed());
}

TEST_F(ControllerTest, MissingDeviceOrKeyIsReportedAndAddsNothing)
{
    LogCapture log;
    Controller *c = new Controller("Default");
    // Key names are matched with their letter case, so "space" does not find "Space". The next
    // line has a good key on a device name that does not exist.
    c->GetKey(0).Bind("Keyboard", "space");
    c->GetKey(0).Bind("Keybaord", "Space");
    c->GetKey(0).Bind("Keyboard", "Left");

    int axis = c->AddAxis();
    c->GetAxis(axis).BindAxis("TestPad", "W");
    c->GetAxis(axis).BindAxis("NoPad", "X");
    // One unknown key rejects the whole pair: "Right" exists, yet it must not move the axis
    // further down.
    c->GetAxis(axis).BindKeys("Keyboard", "Lfet", "Right");
    c->GetAxis(axis).BindKey("Keyboard", "Rihgt");

    // Each of the six bad bindings gives one line, in call order. The good "Left" binding gives
    // none.
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                               "WARN: Trying to bind controller to key Keyboard.space which doesn't exist\n",
                               "WARN: Trying to bind controller to device Keybaord which doesn't exist\n",
                               "WARN: Trying to bind controller to axis TestPad.W which doesn't exist\n",
                               "WARN: Trying to bind controller to device NoPad which doesn't exist\n",
                               "WARN: Trying to bind controller to key Keyboard.Lfet which doesn't exist\n",
                               "WARN: Trying to bind controller to key Keyboard.Rihgt which doesn't exist\n",
                           }));

    // Only the good binding took: "Space" does nothing, "Left" works.
    Key("Space", true);
    Key("Right", true);
    Ticker::RunGameTick();
    EXPECT_FALSE(c->GetKey(0).IsPressed());
    EXPECT_EQ(c->GetAxis(axis).GetValue(), 0.0f);
    Key("Left", true);
    Ticker::RunGameTick();
    EXPECT_TRUE(c->GetKey(0).IsPressed());
}

TEST_F(ControllerTest, DuplicateNameIsReportedOnceAndBothWork)
{
    LogCapture log;
    Controller *a = new Controller("Menu");
    EXPECT_TRUE(log.Lines().empty());
    Controller *b = new Controller("Menu");
    EXPECT_EQ(log.Lines(), std::vector<std::string>{
                               "WARN: a controller with this name has already been registered\n"});
    Controller *other = new Controller("Default");
    EXPECT_EQ(log.Lines().size(), 1u);

    // While both controllers live, the one registered first is found. The lookup respects letter
    // case, so "menu" finds nothing.
    EXPECT_EQ(Controller::FindController("Menu"), a);
    EXPECT_EQ(Controller::FindController("Default"), other);
    EXPECT_EQ(Controller::FindController("menu"), nullptr);

    // The second "Menu" cannot be reached by name, but it is ticked and bound like any other
    // controller through its pointer.
    a->GetKey(4).Bind("Keyboard", "Space");
    b->GetKey(4).Bind("Keyboard", "Space");
    Key("Space", true);
    Ticker::RunGameTick();
    EXPECT_TRUE(a->GetKey(4).WasPressed());
    EXPECT_TRUE(b->GetKey(4).WasPressed());
}

TEST_F(ControllerTest, DestroyedControllerLeavesRegistry)
{
    Controller *a = new Controller("Menu");
    // Takes a reference so that the Unref below can give back the last one, which is what makes
    // the ticker destroy this controller while the other one lives on.
    Ticker::Ref(a);
    Ticker::RunGameTick();
    Controller *b = new Controller("Menu");
    EXPECT_EQ(Controller::FindController("Menu"), a);
    Ticker::Unref(a);
    // The ticker deletes over several ticks and not inside Unref. Once the first controller is
    // gone, the name leads to the second.
    for (int i = 0; i < 3; ++i)
        Ticker::RunGameTick();
    EXPECT_EQ(Controller::FindController("Menu"), b);
}

TEST_F(ControllerTest, AxisCombination)
{
    struct Case
    {
        char const *what;
        float x, y;          // device axes bound (TestPad X and Y)
        bool left, right;    // keys of a Left/Right pair
        bool up;             // key of a one-sided pair (Up)
        float expected;
    };
    // The value is the strongest positive input plus the strongest negative one, where a key
    // counts as 1 or -1. So 0.6 and 0.3 give 0.6, 0.6 and -0.2 give 0.4, and the negative key
    // against 0.5 gives -0.5.
    Case const cases[] = {
        {"nothing", 0, 0, false, false, false, 0.0f},
        {"two axes, both sides", 0.6f, -0.2f, false, false, false, 0.4f},
        {"two axes, one side: strongest", 0.6f, 0.3f, false, false, false, 0.6f},
        {"two axes, negative side", -0.6f, -0.3f, false, false, false, -0.6f},
        {"positive key", 0, 0, false, true, false, 1.0f},
        {"negative key", 0, 0, true, false, false, -1.0f},
        {"both keys of a pair", 0, 0, true, true, false, 0.0f},
        {"one-sided pair", 0, 0, false, false, true, 1.0f},
        {"key and axis on one side", 0.5f, 0, false, true, false, 1.0f},
        {"negative key against axis", 0.5f, 0, true, false, false, -0.5f},
        {"one-sided pair against negative key", 0, 0, true, false, true, 0.0f},
    };

    Controller *c = new Controller("Steer");
    EXPECT_EQ(c->AxisCount(), 0);
    int axis = c->AddAxis();
    // This axis gets no binding and has to stay at 0 whatever the devices do.
    int unbound = c->AddAxis();
    ASSERT_EQ(axis, 0);
    ASSERT_EQ(unbound, 1);
    AxisBinding &a = c->GetAxis(axis);
    a.BindAxis("TestPad", "X");
    a.BindAxis("TestPad", "Y");
    a.BindKeys("Keyboard", "Left", "Right");
    a.BindKey("Keyboard", "Up");

    // GetPrevious returns the value of the update before. It starts at 0, and each row's expected
    // value becomes the next row's previous one.
    float previous = 0.0f;
    for (Case const &k : cases)
    {
        // Every bound input is set again in each row, so no row inherits a held key or a deflected
        // axis.
        m_pad->SetAxis(0, k.x);
        m_pad->SetAxis(1, k.y);
        Key("Left", k.left);
        Key("Right", k.right);
        Key("Up", k.up);
        Ticker::RunGameTick();
        // Float comparison allows for rounding: 0.6f + -0.2f need not be exactly 0.4f.
        EXPECT_FLOAT_EQ(a.GetValue(), k.expected) << k.what;
        EXPECT_FLOAT_EQ(a.GetPrevious(), previous) << k.what;
        EXPECT_EQ(c->GetAxis(unbound).GetValue(), 0.0f) << k.what;
        previous = k.expected;
    }
}

TEST_F(ControllerTest, OneSidedKeyPair)
{
    Controller *c = new Controller("Throttle");
    AxisBinding &a = c->GetAxis(c->AddAxis());
    a.BindKey("Keyboard", "Space");
    Ticker::RunGameTick();
    EXPECT_EQ(a.GetValue(), 0.0f);
    Key("Space", true);
    Ticker::RunGameTick();
    EXPECT_EQ(a.GetValue(), 1.0f);
    Key("Space", false);
    Ticker::RunGameTick();
    EXPECT_EQ(a.GetValue(), 0.0f);
}

TEST_F(ControllerTest, ControllerIsInFirstGameGroup)
{
    Controller *c = new Controller("Menu");
    EXPECT_EQ(c->GameGroup(), 0);
    EXPECT_EQ(c->DrawGroup(), 8);
}

TEST_F(ControllerTest, AxisPastItsThresholdHoldsAKeySlot)
{
    Controller *c = new Controller("Default");
    c->GetKey(0).Bind("Keyboard", "Left");
    // The sign of the threshold picks the direction: slot 0 is held at -0.3 and below, slot 1 at
    // 0.3 and above. One axis can thus drive two opposite slots.
    c->GetKey(0).BindAxis(m_pad, "X", -0.3f);
    c->GetKey(1).BindAxis(m_pad, "X", 0.3f);

    struct Row
    {
        float x;
        bool left, right;
    };
    // The threshold itself counts as held, while 0.29 falls short. Small offsets around the centre
    // hold neither slot.
    Row const rows[] = {
        {0.0f, false, false}, {-0.05f, false, false}, {0.29f, false, false}, // at rest: no drift
        {-0.3f, true, false}, {-1.0f, true, false},   {0.3f, false, true},
        {0.9f, false, true},
    };
    for (Row const &r : rows)
    {
        m_pad->SetAxis(0, r.x);
        Ticker::RunGameTick();
        EXPECT_EQ(c->GetKey(0).IsPressed(), r.left) << r.x;
        EXPECT_EQ(c->GetKey(1).IsPressed(), r.right) << r.x;
    }

    // Keys and the stick share the slot, and the edge is the slot's.
    m_pad->SetAxis(0, 0.0f);
    // A tick with the stick centred leaves both slots up, so the key press that follows is a new
    // edge.
    Ticker::RunGameTick();
    Key("Left", true);
    Ticker::RunGameTick();
    EXPECT_TRUE(c->GetKey(0).WasPressed());
    // The stick takes over from the key between two ticks. The slot is down at both updates, so it
    // stays pressed without a second edge.
    m_pad->SetAxis(0, -1.0f);
    Key("Left", false);
    Ticker::RunGameTick();
    EXPECT_TRUE(c->GetKey(0).IsPressed());
    EXPECT_FALSE(c->GetKey(0).WasPressed());
}

TEST_F(ControllerTest, BindingAFoundDeviceSkipsTheNameLookup)
{
    // A second device of the same name: by name the older one is found.
    InputDevice twin("TestPad");
    // The twin has a key but no axes, while the fixture's pad has axes but no keys. Which bindings
    // fail therefore shows which device was used.
    twin.AddKey("A");
    LogCapture log;
    Controller *c = new Controller("Default");
    c->GetKey(4).Bind("TestPad", "A");
    c->GetKey(4).Bind(&twin, "A");
    // Passing the device skips the search for it but not the search for its axis, which still
    // fails with the usual warning.
    c->GetKey(3).BindAxis(&twin, "X", 0.5f);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                               "WARN: Trying to bind controller to key TestPad.A which doesn't exist\n",
                               "WARN: Trying to bind controller to axis TestPad.X which doesn't exist\n",
                           }));
    twin.SetKey(0, true);
    Ticker::RunGameTick();
    EXPECT_TRUE(c->GetKey(4).IsPressed());
    EXPECT_FALSE(c->GetKey(3).IsPressed());
    // The twin is a local and dies at the end of this test, before TearDown runs, so the
    // controller bound to it has to be drained here.
    EXPECT_TRUE(test::DrainGameTicks(10));
}

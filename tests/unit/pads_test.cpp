// The pad backend through a scripted pad source (pads plugged in, pulled
// and plugged back, devices outliving the backend), the SDL joystick loop
// through fake joystick calls, and the rule by which the SDL backend leaves
// served pads out. The evdev source: evdevpads_test.cpp.
#include <gtest/gtest.h>

#include "fakeclock.h"
#include "input/controller.h"
#include "input/d3d9input.h"
#include "input/sdlinput.h"
#include "scriptedpads.h"
#include "ticker.h"
#include "tickerdrain.h"

using namespace qub;
using qub::test::ScriptedPads;

namespace
{

// Runs the backend on a fake clock over pads the test scripts. The backend holds a pointer to
// m_pads, so the ticker has to be drained in TearDown, before the fixture's members are destroyed.
class PadBackendTest : public ::testing::Test
{
protected:
    // The first tick measures from whenever the ticker's timer started.
    void SetUp() override { Ticker::RunGameTick(); }
    void TearDown() override
    {
        // Ten ticks are the limit for the ticker to empty, so an entity that is still referenced
        // fails the test instead of hanging it. The devices outlive their backend and are dropped
        // separately, or the next test would find this one's "Joystick1".
        EXPECT_TRUE(test::DrainGameTicks(10));
        D3d9Input::ForgetDevicesForTest();
    }

    void Tick(double seconds)
    {
        // The clock moves first so that the tick which follows sees the seconds as elapsed time.
        m_clock.Advance(seconds);
        Ticker::RunGameTick();
    }

    test::FakeClock m_clock;
    ScriptedPads m_pads;
};

} // namespace

TEST_F(PadBackendTest, NoPadNoDevice)
{
    // Counts are compared with the number at the start, because devices from other tests, such as
    // the SDL joysticks below, may still be registered.
    int before = InputDevice::DeviceCount();
    D3d9Input *backend = new D3d9Input(&m_pads);
    EXPECT_EQ(InputDevice::DeviceCount(), before);
    // The constructor asks the four slots once each. The tick that follows asks none of them
    // again, since empty slots wait for the next refresh.
    EXPECT_EQ(m_pads.m_calls, 4);
    Ticker::RunGameTick();
    EXPECT_EQ(m_pads.m_calls, 4);
    EXPECT_EQ(backend->GameGroup(), 0);
}

TEST_F(PadBackendTest, DeviceNamedAfterSlotWithStandardLayout)
{
    // Slot 2 gives "Joystick3": the number is the slot index plus one, not the order in which pads
    // are found, so "Joystick1" must stay unknown although this is the only pad.
    m_pads.m_connected[2] = true;
    int before = InputDevice::DeviceCount();
    new D3d9Input(&m_pads);
    ASSERT_EQ(InputDevice::DeviceCount(), before + 1);
    EXPECT_EQ(InputDevice::FindDevice("Joystick1"), nullptr);
    InputDevice *pad = InputDevice::FindDevice("Joystick3");
    ASSERT_NE(pad, nullptr);

    char const *keys[] = {"DPadUp", "DPadDown", "DPadLeft", "DPadRight", "Start", "Back",
                          "LeftThumb", "RightThumb", "LeftShoulder", "RightShoulder",
                          "A", "B", "X", "Y"};
    // An ASSERT, because the loop below indexes keys up to 13 and must not run on a shorter list.
    ASSERT_EQ(pad->KeyCount(), 14);
    for (int k = 0; k < 14; ++k)
        EXPECT_EQ(pad->KeyName(k), keys[k]) << k;
    ASSERT_EQ(pad->AxisCount(), 4);
    for (int a = 0; a < 4; ++a)
    {
        // Axis names count from 1 while the indexes count from 0, so axis 0 is "Axis1".
        EXPECT_EQ(pad->AxisName(a), String::Printf("Axis%d", a + 1));
        EXPECT_EQ(pad->GetAxisValue(a), 0.0f);
    }
}

TEST_F(PadBackendTest, ButtonBitsToKeys)
{
    m_pads.m_connected[0] = true;
    new D3d9Input(&m_pads);
    Ticker::RunGameTick();
    InputDevice *pad = InputDevice::FindDevice("Joystick1");
    ASSERT_NE(pad, nullptr);
    ASSERT_EQ(pad->KeyCount(), 14);

    struct Row
    {
        uint16_t bit;
        int key; // -1: no key changes
    };
    // Bits 0x0400 and 0x0800 have no key, so key index and bit number part after 0x0200: that is
    // bit 9 and key 9, but 0x1000 is bit 12 and key 10.
    Row const rows[] = {
        {0x0001, 0}, {0x0002, 1}, {0x0004, 2}, {0x0008, 3}, {0x0010, 4}, {0x0020, 5},
        {0x0040, 6}, {0x0080, 7}, {0x0100, 8}, {0x0200, 9}, {0x0400, -1}, {0x0800, -1},
        {0x1000, 10}, {0x2000, 11}, {0x4000, 12}, {0x8000, 13},
    };
    for (Row const &r : rows)
    {
        m_pads.m_state[0].m_buttons = r.bit;
        Ticker::RunGameTick();
        // All keys are compared, not just the expected one, so a row also proves that the key of
        // the row before has been released.
        for (int k = 0; k < 14; ++k)
            EXPECT_EQ(pad->IsKeyDown(k), k == r.key) << "bit " << r.bit << " key " << k;
    }
    // With all sixteen bits set, the two without a key must not disturb the other fourteen.
    m_pads.m_state[0].m_buttons = 0xffff;
    Ticker::RunGameTick();
    for (int k = 0; k < 14; ++k)
        EXPECT_TRUE(pad->IsKeyDown(k)) << k;
}

TEST_F(PadBackendTest, SticksScaledWithYDown)
{
    m_pads.m_connected[1] = true;
    new D3d9Input(&m_pads);
    InputDevice *pad = InputDevice::FindDevice("Joystick2");
    ASSERT_NE(pad, nullptr);
    ASSERT_EQ(pad->AxisCount(), 4);

    struct Row
    {
        int16_t lx, ly, rx, ry;
        float a0, a1, a2, a3;
    };
    // Values are divided by 32768 and the y axes change sign. An ly of -32768 becomes exactly 1.0,
    // while 32767 only reaches -32767/32768, so full deflection differs slightly between the two
    // directions.
    Row const rows[] = {
        {0, 32767, 0, 0, 0.0f, -32767.0f / 32768.0f, 0.0f, 0.0f},   // left stick up
        {0, -32768, 0, 0, 0.0f, 1.0f, 0.0f, 0.0f},                  // left stick down
        {-32768, 0, 32767, 0, -1.0f, 0.0f, 32767.0f / 32768.0f, 0.0f},
        {0, 0, 0, 16384, 0.0f, 0.0f, 0.0f, -0.5f},                  // right stick half up
        {12, -7, 0, 0, 12.0f / 32768.0f, 7.0f / 32768.0f, 0, 0},    // no dead zone
    };
    for (Row const &r : rows)
    {
        PadState &s = m_pads.m_state[1];
        s.m_thumblx = r.lx;
        s.m_thumbly = r.ly;
        s.m_thumbrx = r.rx;
        s.m_thumbry = r.ry;
        Ticker::RunGameTick();
        EXPECT_FLOAT_EQ(pad->GetAxisValue(0), r.a0);
        EXPECT_FLOAT_EQ(pad->GetAxisValue(1), r.a1);
        EXPECT_FLOAT_EQ(pad->GetAxisValue(2), r.a2);
        EXPECT_FLOAT_EQ(pad->GetAxisValue(3), r.a3);
    }
}

TEST_F(PadBackendTest, SilentPadKeepsItsStateForASecondThenReadsAsReleased)
{
    m_pads.m_connected[0] = true;
    new D3d9Input(&m_pads);
    InputDevice *pad = InputDevice::FindDevice("Joystick1");
    ASSERT_NE(pad, nullptr);
    // PAD_A is key 10 in the layout above, and 16384 / 32768 puts the first axis at 0.5.
    m_pads.m_state[0].m_buttons = PAD_A;
    m_pads.m_state[0].m_thumblx = 16384;
    Tick(0.05);
    ASSERT_TRUE(pad->IsKeyDown(10));

    // A short drop-out changes nothing...
    m_pads.m_connected[0] = false;
    // The source's state is cleared as well, so the values still read below can only be those the
    // device has kept.
    m_pads.m_state[0] = PadState{};
    // Nineteen ticks of 0.05 s make 0.95 s of silence, just short of the second. The single tick
    // after these checks completes it.
    for (int i = 0; i < 19; ++i)
        Tick(0.05);
    EXPECT_TRUE(pad->IsKeyDown(10));
    EXPECT_EQ(pad->GetAxisValue(0), 0.5f);
    // A silent pad still counts as the first pad during that second, and stops counting in the
    // same tick that releases its keys.
    EXPECT_EQ(D3d9Input::FirstPad(), pad);
    // ...but a pad gone for a second no longer holds its buttons.
    Tick(0.05);
    EXPECT_FALSE(pad->IsKeyDown(10));
    EXPECT_EQ(pad->GetAxisValue(0), 0.0f);
    EXPECT_EQ(D3d9Input::FirstPad(), nullptr);

    // Back again: written again, on the same device.
    m_pads.m_connected[0] = true;
    m_pads.m_state[0].m_buttons = PAD_B;
    Tick(0.05);
    EXPECT_TRUE(pad->IsKeyDown(11));
    EXPECT_EQ(D3d9Input::FirstPad(), pad);
}

TEST_F(PadBackendTest, PadPluggedInLaterAnswersAtTheNextRefresh)
{
    new D3d9Input(&m_pads);
    Tick(0.05); // the backend joins the ticker
    m_pads.m_connected[1] = true;
    m_pads.m_state[1].m_buttons = PAD_START;
    m_pads.m_name[1] = "Late Pad";
    int ticks = 0;
    // Ends at the first refresh. The limit of 20 ticks, one second, keeps a backend that does not
    // refresh from looping forever.
    for (; ticks < 20 && !m_pads.m_refreshes; ++ticks)
    {
        EXPECT_EQ(D3d9Input::FirstPad(), nullptr) << "empty slots are asked only on refresh";
        Tick(0.05);
    }
    EXPECT_EQ(m_pads.m_refreshes, 1);
    // A refresh can only fall on a tick, so the measured time may be off by one step of 0.05 s.
    // The tolerance is a little wider than that.
    EXPECT_NEAR(ticks * 0.05, D3d9Input::kRefreshSeconds, 0.06);
    InputDevice *pad = D3d9Input::FirstPad();
    ASSERT_NE(pad, nullptr);
    // The device is named after slot 1, not "Late Pad". The pad's own name serves for matching it
    // against SDL's joysticks.
    EXPECT_EQ(pad->GetName(), "Joystick2");
    EXPECT_TRUE(pad->IsKeyDown(4)) << "written in the tick that found it";
    EXPECT_TRUE(SdlInput::SkipsJoystick("Late Pad", D3d9Input::ServesJoystick));

    // A pad in a lower slot joins later and is ticked first.
    m_pads.m_connected[0] = true;
    // Six ticks are 0.3 s, enough for exactly one more refresh, as the count of 2 confirms.
    for (int i = 0; i < 6; ++i)
        Tick(0.05);
    EXPECT_EQ(m_pads.m_refreshes, 2);
    EXPECT_EQ(D3d9Input::FirstPad(), InputDevice::FindDevice("Joystick1"));
}

TEST_F(PadBackendTest, PadRegisteredBeforeSdlJoystickOfSameNameIsFound)
{
    m_pads.m_connected[0] = true;
    new D3d9Input(&m_pads);
    InputDevice *pad = InputDevice::FindDevice("Joystick1");
    // Index 0 gives this device the name "Joystick1" too. The lookup has to return the one
    // registered first, so the pad must exist before the joystick is created.
    InputDevice *joystick = SdlInput::CreateJoystickDevice(0, 2, 10);
    EXPECT_EQ(InputDevice::FindDevice("Joystick1"), pad);
    // No SDL backend exists here to own the device, so the test deletes it.
    delete joystick;
}

TEST_F(PadBackendTest, PadDevicesOutliveTheBackendForTheControllersBoundToThem)
{
    m_pads.m_connected[0] = m_pads.m_connected[3] = true;
    int before = InputDevice::DeviceCount();
    D3d9Input *backend = new D3d9Input(&m_pads);
    // The reference keeps the backend alive until the test gives it up below, which fixes the
    // moment at which it goes.
    Ticker::Ref(backend);
    EXPECT_EQ(InputDevice::DeviceCount(), before + 2);
    InputDevice *pad = InputDevice::FindDevice("Joystick4");
    ASSERT_NE(pad, nullptr);
    Controller *menu = new Controller("Menu");
    // The controller holds on to the device itself, which is why the device must not be deleted
    // along with the backend.
    menu->GetKey(4).Bind(pad, "A");
    Ticker::Ref(menu);
    m_pads.m_state[3].m_buttons = PAD_A;
    // Two ticks give the controller time to read what the backend has written, whichever of them
    // is ticked first.
    Tick(0.05);
    Tick(0.05);
    ASSERT_TRUE(menu->GetKey(4).IsPressed());

    // The backend goes first; the controller still reads its pad, released.
    Ticker::Unref(backend);
    // Slot 3 is still connected with PAD_A set, so the release seen here comes from the backend
    // going away and not from the pad.
    Tick(0.05);
    Tick(0.05);
    EXPECT_FALSE(menu->GetKey(4).IsPressed());
    EXPECT_EQ(InputDevice::FindDevice("Joystick4"), pad);
    Ticker::Unref(menu);

    // A later backend takes the same devices over.
    new D3d9Input(&m_pads);
    // The count is unchanged because the devices are found again by slot. The source still holds
    // PAD_A, so key 10 of the old pointer goes down once more.
    EXPECT_EQ(InputDevice::DeviceCount(), before + 2);
    Tick(0.05);
    EXPECT_TRUE(pad->IsKeyDown(10));
}

TEST_F(PadBackendTest, SdlSkipsMotionSensorsWindowsPadsAndServedPads)
{
    m_pads.m_connected[0] = m_pads.m_connected[1] = true;
    m_pads.m_name[0] = "Microsoft X-Box 360 pad";
    m_pads.m_name[1] = "";
    struct Row
    {
        char const *name;
        bool skipped;
    };
    Row const rows[] = {
        {"Microsoft X-Box 360 pad", true},
        {"Microsoft X-Box 360 pad 2", false}, // exact names only
        {"microsoft x-box 360 pad", false},
        {"Controller (XBOX 360 For Windows)", true},
        {"Controller (Xbox 360 for Windows)", false},
        {"hdaps HDAPS accelerometer data", true},
        {"Logitech Dual Action", false},
        {"", false}, // an unnamed pad does not hide unnamed joysticks
    };
    SdlInput::ClaimedFn const served = D3d9Input::ServesJoystick;
    // No backend exists yet, so the hook claims nothing and only the names SdlInput knows itself
    // are skipped. The same name is skipped once slot 0 is served.
    EXPECT_FALSE(SdlInput::SkipsJoystick("Microsoft X-Box 360 pad", served));
    EXPECT_TRUE(SdlInput::SkipsJoystick("Controller (XBOX 360 For Windows)", served));
    new D3d9Input(&m_pads);
    for (Row const &r : rows)
        EXPECT_EQ(SdlInput::SkipsJoystick(r.name, served), r.skipped) << '"' << r.name << '"';
    // Without the hook only the names the backend knows itself are skipped.
    EXPECT_FALSE(SdlInput::SkipsJoystick("Microsoft X-Box 360 pad"));
    EXPECT_TRUE(SdlInput::SkipsJoystick("Controller (XBOX 360 For Windows)"));
    // Called by hand to remove the backend before the last check. The test framework calls it
    // again after the body, so TearDown has to work a second time with nothing left to drain.
    TearDown();
    EXPECT_FALSE(SdlInput::SkipsJoystick("Microsoft X-Box 360 pad", served));
}

namespace
{

// Three SDL joysticks, the second of them an Xbox pad under its Windows
// name, as SDL's joystick calls would report them.
struct FakeJoystick
{
    char const *m_name;
    int m_axes, m_buttons;
    bool m_open;
    // The arrays fit the largest fake, with 4 axes and 12 buttons. The calls below index them
    // unchecked, so larger counts need larger arrays.
    int m_axis[4];
    bool m_button[12];
};

FakeJoystick g_fake[3];
int g_updates;

// The handle given to the backend is really the address of a g_fake entry. It is only passed
// around and cast back here, not read as an SDL structure.
FakeJoystick *Fake(_SDL_Joystick *j) { return reinterpret_cast<FakeJoystick *>(j); }

// The entries are matched by position, so their order must follow JoystickCalls. The lambdas
// capture nothing, which is why the fakes and the update counter are globals.
SdlInput::JoystickCalls const kFakeCalls = {
    [] { return 3; },
    [](int i) {
        g_fake[i].m_open = true;
        return reinterpret_cast<_SDL_Joystick *>(&g_fake[i]);
    },
    [](int i) { return g_fake[i].m_name; },
    [](_SDL_Joystick *j) { return Fake(j)->m_axes; },
    [](_SDL_Joystick *j) { return Fake(j)->m_buttons; },
    [] { ++g_updates; },
    [](_SDL_Joystick *j, int b) { return (int)Fake(j)->m_button[b]; },
    [](_SDL_Joystick *j, int a) { return Fake(j)->m_axis[a]; },
    [](_SDL_Joystick *j) { Fake(j)->m_open = false; },
};

} // namespace

TEST(SdlJoystickTest, NumberedBySdlIndexWithAGapAndReadEveryFrame)
{
    // The globals are set anew so that nothing from an earlier run of the test carries over.
    g_fake[0] = {"Logitech Dual Action", 2, 10, false, {}, {}};
    g_fake[1] = {"Controller (XBOX 360 For Windows)", 4, 12, false, {}, {}};
    g_fake[2] = {"Saitek P2600", 2, 10, false, {}, {}};
    g_updates = 0;
    SdlInput::Hooks hooks;
    hooks.m_joysticks = &kFakeCalls;
    int before = InputDevice::DeviceCount();
    SdlInput *backend = new SdlInput(640, 480, 1920, 1080, hooks);
    Ticker::Ref(backend);
    Ticker::RunGameTick(); // it joins the ticker

    EXPECT_FALSE(g_fake[1].m_open) << "the skipped pad is closed at once";
    EXPECT_TRUE(g_fake[0].m_open && g_fake[2].m_open);
    EXPECT_NE(InputDevice::FindDevice("Joystick1"), nullptr);
    // The skipped joystick leaves its number unused: SDL index 2 becomes "Joystick3" although it
    // is only the second device made.
    EXPECT_EQ(InputDevice::FindDevice("Joystick2"), nullptr);
    InputDevice *third = InputDevice::FindDevice("Joystick3");
    ASSERT_NE(third, nullptr);
    ASSERT_EQ(third->AxisCount(), 2);
    EXPECT_EQ(third->AxisName(0), "Axis1");
    EXPECT_EQ(third->AxisName(1), "Axis2");
    ASSERT_EQ(third->KeyCount(), 10);
    EXPECT_EQ(third->KeyName(0), "Button1");
    EXPECT_EQ(third->KeyName(9), "Button10");

    // Each draw tick updates SDL's joysticks, then copies them over.
    g_fake[2].m_button[9] = true;
    // The axes are divided by 32768 as for the pads but keep their sign: 16384 on the second axis
    // reads 0.5 here, where a pad's stick would read -0.5.
    g_fake[2].m_axis[0] = -32768;
    g_fake[2].m_axis[1] = 16384;
    g_fake[0].m_button[0] = true;
    Ticker::RunDrawTick();
    EXPECT_EQ(g_updates, 1);
    EXPECT_TRUE(third->IsKeyDown(9));
    EXPECT_FALSE(third->IsKeyDown(0)) << "joystick 1's button is its own";
    EXPECT_EQ(third->GetAxisValue(0), -1.0f);
    EXPECT_EQ(third->GetAxisValue(1), 0.5f);
    EXPECT_TRUE(InputDevice::FindDevice("Joystick1")->IsKeyDown(0));

    // Gone with the backend: joysticks closed, devices kept and released
    // for the controllers that may still read them.
    Ticker::Unref(backend);
    Ticker::Shutdown();
    // Both kinds of tick are run until no entity remains, at most ten times so that a leaked
    // reference cannot hang the test.
    for (int i = 0; i < 10 && Ticker::EntityCount(); ++i)
    {
        Ticker::RunGameTick();
        Ticker::RunDrawTick();
    }
    Ticker::ResetForTest();
    EXPECT_FALSE(g_fake[0].m_open || g_fake[2].m_open);
    // The same pointer must come back, since a controller bound to the device would still be using
    // it.
    EXPECT_EQ(InputDevice::FindDevice("Joystick3"), third);
    EXPECT_FALSE(third->IsKeyDown(9));
    EXPECT_EQ(third->GetAxisValue(0), 0.0f);
    int kept = InputDevice::DeviceCount();
    EXPECT_GE(kept, before + 2);

    // A new backend over the same joysticks makes no second set.
    new SdlInput(640, 480, 1920, 1080, hooks);
    // The devices of the first backend are reused by name. No reference was taken on this backend,
    // so Shutdown and the ticks below are enough to remove it.
    EXPECT_EQ(InputDevice::DeviceCount(), kept);
    Ticker::Shutdown();
    for (int i = 0; i < 10 && Ticker::EntityCount(); ++i)
    {
        Ticker::RunGameTick();
        Ticker::RunDrawTick();
    }
    Ticker::ResetForTest();
}

// The pad backend through a scripted pad source, and the rule by which the
// SDL backend leaves served pads out. The evdev source: evdevpads_test.cpp.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <linux/input.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "input/d3d9input.h"
#include "input/evdevpads.h"
#include "input/sdlinput.h"
#include "logcapture.h"
#include "ticker.h"
#include "tickerdrain.h"

using namespace qub;
using qub::test::LogCapture;

namespace
{

// Pads answer while `connected`; each answer is the slot's current state.
class ScriptedPads : public PadSource
{
public:
    bool GetState(int user, PadState &state) override
    {
        ++m_calls;
        if (!m_connected[user])
            return false;
        state = m_state[user];
        return true;
    }
    String GetName(int user) override { return m_name[user].c_str(); }

    bool m_connected[kMaxPads] = {};
    PadState m_state[kMaxPads] = {};
    std::string m_name[kMaxPads];
    int m_calls = 0;
};

class PadTest : public ::testing::Test
{
protected:
    void TearDown() override { EXPECT_TRUE(test::DrainGameTicks(10)); }

    ScriptedPads m_pads;
};

} // namespace

TEST_F(PadTest, NoPadNoDevice)
{
    int before = InputDevice::DeviceCount();
    D3d9Input *backend = new D3d9Input(&m_pads);
    EXPECT_EQ(InputDevice::DeviceCount(), before);
    EXPECT_EQ(m_pads.m_calls, 4);
    Ticker::RunGameTick();
    EXPECT_EQ(m_pads.m_calls, 4);
    EXPECT_EQ(backend->GameGroup(), 0);
}

TEST_F(PadTest, DeviceNamedAfterSlotWithStandardLayout)
{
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
    ASSERT_EQ(pad->KeyCount(), 14);
    for (int k = 0; k < 14; ++k)
        EXPECT_EQ(pad->KeyName(k), keys[k]) << k;
    ASSERT_EQ(pad->AxisCount(), 4);
    for (int a = 0; a < 4; ++a)
    {
        EXPECT_EQ(pad->AxisName(a), String::Printf("Axis%d", a + 1));
        EXPECT_EQ(pad->GetAxisValue(a), 0.0f);
    }
}

TEST_F(PadTest, ButtonBitsToKeys)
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
    Row const rows[] = {
        {0x0001, 0}, {0x0002, 1}, {0x0004, 2}, {0x0008, 3}, {0x0010, 4}, {0x0020, 5},
        {0x0040, 6}, {0x0080, 7}, {0x0100, 8}, {0x0200, 9}, {0x0400, -1}, {0x0800, -1},
        {0x1000, 10}, {0x2000, 11}, {0x4000, 12}, {0x8000, 13},
    };
    for (Row const &r : rows)
    {
        m_pads.m_state[0].m_buttons = r.bit;
        Ticker::RunGameTick();
        for (int k = 0; k < 14; ++k)
            EXPECT_EQ(pad->IsKeyDown(k), k == r.key) << "bit " << r.bit << " key " << k;
    }
    m_pads.m_state[0].m_buttons = 0xffff;
    Ticker::RunGameTick();
    for (int k = 0; k < 14; ++k)
        EXPECT_TRUE(pad->IsKeyDown(k)) << k;
}

TEST_F(PadTest, SticksScaledWithYDown)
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

TEST_F(PadTest, PadThatStopsAnsweringKeepsLastState)
{
    m_pads.m_connected[0] = true;
    new D3d9Input(&m_pads);
    InputDevice *pad = InputDevice::FindDevice("Joystick1");
    ASSERT_NE(pad, nullptr);
    m_pads.m_state[0].m_buttons = PAD_A;
    m_pads.m_state[0].m_thumblx = 16384;
    Ticker::RunGameTick();
    ASSERT_TRUE(pad->IsKeyDown(10));

    m_pads.m_connected[0] = false;
    m_pads.m_state[0] = PadState{};
    for (int i = 0; i < 3; ++i)
        Ticker::RunGameTick();
    EXPECT_TRUE(pad->IsKeyDown(10));
    EXPECT_EQ(pad->GetAxisValue(0), 0.5f);

    // Back again: updated again.
    m_pads.m_connected[0] = true;
    Ticker::RunGameTick();
    EXPECT_FALSE(pad->IsKeyDown(10));
    EXPECT_EQ(pad->GetAxisValue(0), 0.0f);
}

TEST_F(PadTest, PadConnectedLaterGetsNoDevice)
{
    new D3d9Input(&m_pads);
    m_pads.m_connected[0] = true;
    Ticker::RunGameTick();
    EXPECT_EQ(InputDevice::FindDevice("Joystick1"), nullptr);
}

TEST_F(PadTest, PadRegisteredBeforeSdlJoystickOfSameNameIsFound)
{
    m_pads.m_connected[0] = true;
    new D3d9Input(&m_pads);
    InputDevice *pad = InputDevice::FindDevice("Joystick1");
    InputDevice *joystick = SdlInput::CreateJoystickDevice(0, 2, 10);
    EXPECT_EQ(InputDevice::FindDevice("Joystick1"), pad);
    delete joystick;
}

TEST_F(PadTest, DestroyingBackendRemovesItsDevices)
{
    m_pads.m_connected[0] = m_pads.m_connected[3] = true;
    int before = InputDevice::DeviceCount();
    new D3d9Input(&m_pads);
    EXPECT_EQ(InputDevice::DeviceCount(), before + 2);
    EXPECT_NE(InputDevice::FindDevice("Joystick4"), nullptr);
    TearDown();
    EXPECT_EQ(InputDevice::DeviceCount(), before);
    EXPECT_EQ(InputDevice::FindDevice("Joystick1"), nullptr);
}

TEST_F(PadTest, SdlSkipsMotionSensorsWindowsPadsAndServedPads)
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
    EXPECT_FALSE(SdlInput::SkipsJoystick("Microsoft X-Box 360 pad", served));
    EXPECT_TRUE(SdlInput::SkipsJoystick("Controller (XBOX 360 For Windows)", served));
    new D3d9Input(&m_pads);
    for (Row const &r : rows)
        EXPECT_EQ(SdlInput::SkipsJoystick(r.name, served), r.skipped) << '"' << r.name << '"';
    // Without the hook only the names the backend knows itself are skipped.
    EXPECT_FALSE(SdlInput::SkipsJoystick("Microsoft X-Box 360 pad"));
    EXPECT_TRUE(SdlInput::SkipsJoystick("Controller (XBOX 360 For Windows)"));
    TearDown();
    EXPECT_FALSE(SdlInput::SkipsJoystick("Microsoft X-Box 360 pad", served));
}

TEST(SdlJoystick, DeviceLayoutAndSkippedIndexLeavesGap)
{
    // Three joysticks where index 1 is left out: devices 1 and 3, no 2.
    char const *names[] = {"Logitech Dual Action", "Controller (XBOX 360 For Windows)", "Saitek P2600"};
    Array<InputDevice *> made;
    for (int i = 0; i < 3; ++i)
        if (!SdlInput::SkipsJoystick(names[i]))
            made.Push(SdlInput::CreateJoystickDevice(i, 2, 10));
    EXPECT_NE(InputDevice::FindDevice("Joystick1"), nullptr);
    EXPECT_EQ(InputDevice::FindDevice("Joystick2"), nullptr);
    InputDevice *third = InputDevice::FindDevice("Joystick3");
    ASSERT_NE(third, nullptr);
    ASSERT_EQ(third->AxisCount(), 2);
    EXPECT_EQ(third->AxisName(0), "Axis1");
    EXPECT_EQ(third->AxisName(1), "Axis2");
    ASSERT_EQ(third->KeyCount(), 10);
    EXPECT_EQ(third->KeyName(0), "Button1");
    EXPECT_EQ(third->KeyName(9), "Button10");
    for (InputDevice *d : made)
        delete d;
}

// The Windows pad source: XInputGetState's answers through PadState, and
// the pad backend over it, with XInput scripted (no pad is plugged in on a
// build machine, nor under Wine).
#include <gtest/gtest.h>

#include <windows.h>

#include <xinput.h>

#include "input/d3d9input.h"
#include "input/inputdevice.h"
#include "input/xinputpads.h"
#include "ticker.h"
#include "tickerdrain.h"

using namespace qub;

namespace
{

// Slot 2 holds a pad; the others answer "not connected".
XINPUT_STATE g_pad;
int g_calls;

unsigned long Scripted(unsigned long user, void *record)
{
    ++g_calls;
    if (user != 2)
        return ERROR_DEVICE_NOT_CONNECTED;
    *(XINPUT_STATE *)record = g_pad;
    return ERROR_SUCCESS;
}

TEST(XInputPadsTest, WithoutPadsEverySlotIsNotConnected)
{
    // The real XInput on this machine: no pad.
    XINPUT_STATE s;
    for (DWORD user = 0; user < 4; ++user)
        EXPECT_EQ(XInputGetState(user, &s), (DWORD)ERROR_DEVICE_NOT_CONNECTED) << user;
    XInputPads real;
    PadState state = {};
    state.m_buttons = 0x1234;
    for (int user = 0; user < 4; ++user)
        EXPECT_FALSE(real.GetState(user, state));
    EXPECT_EQ(state.m_buttons, 0x1234); // left alone
    EXPECT_EQ(real.GetName(0).Count(), 0);
}

TEST(XInputPadsTest, ARecordArrivesFieldForField)
{
    g_pad = {};
    g_pad.dwPacketNumber = 77;
    g_pad.Gamepad.wButtons = XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_DPAD_LEFT;
    g_pad.Gamepad.bLeftTrigger = 9;
    g_pad.Gamepad.bRightTrigger = 250;
    g_pad.Gamepad.sThumbLX = -32768;
    g_pad.Gamepad.sThumbLY = 32767;
    g_pad.Gamepad.sThumbRX = 5;
    g_pad.Gamepad.sThumbRY = -6;
    XInputPads pads(Scripted);
    PadState s = {};
    EXPECT_FALSE(pads.GetState(0, s));
    EXPECT_FALSE(pads.GetState(4, s)); // no fifth slot: XInput is not asked
    ASSERT_TRUE(pads.GetState(2, s));
    EXPECT_EQ(s.m_packet, 77u);
    EXPECT_EQ(s.m_buttons, PAD_A | PAD_DPAD_LEFT);
    EXPECT_EQ(s.m_lefttrigger, 9);
    EXPECT_EQ(s.m_righttrigger, 250);
    EXPECT_EQ(s.m_thumblx, -32768);
    EXPECT_EQ(s.m_thumbly, 32767);
    EXPECT_EQ(s.m_thumbrx, 5);
    EXPECT_EQ(s.m_thumbry, -6);
}

// The backend over the real source's shape: the pad in slot 2 becomes
// "Joystick3", its A button key 10, its stick up a negative axis 1.
TEST(XInputPadsTest, TheBackendMapsASlotTwoPad)
{
    Ticker::ResetForTest();
    g_pad = {};
    g_pad.Gamepad.wButtons = XINPUT_GAMEPAD_A | XINPUT_GAMEPAD_Y | 0x0400;
    g_pad.Gamepad.sThumbLY = 32767;
    g_pad.Gamepad.sThumbLX = -32768;
    XInputPads pads(Scripted);
    D3d9Input *backend = new D3d9Input(&pads);
    EXPECT_EQ(InputDevice::FindDevice("Joystick1"), nullptr);
    InputDevice *pad = InputDevice::FindDevice("Joystick3");
    ASSERT_NE(pad, nullptr);
    Ticker::RunGameTick();
    EXPECT_TRUE(pad->IsKeyDown(pad->FindKey("A")));
    EXPECT_TRUE(pad->IsKeyDown(pad->FindKey("Y")));
    EXPECT_FALSE(pad->IsKeyDown(pad->FindKey("B")));
    EXPECT_FLOAT_EQ(pad->GetAxisValue(0), -1.0f);
    EXPECT_FLOAT_EQ(pad->GetAxisValue(1), -32767.0f / 32768.0f);
    (void)backend;
    Ticker::Shutdown();
    test::DrainGameTicks(10);
    Ticker::ResetForTest();
}

} // namespace

// The Windows pad source: XInputGetState's answers through PadState, and
// the pad backend over it, with XInput scripted (no pad is plugged in on a
// build machine, nor under Wine).
#include <gtest/gtest.h>

#include <windows.h>

#include <xinput.h>

#include <string>
#include <vector>

#include "input/d3d9input.h"
#include "input/inputdevice.h"
#include "input/xinputpads.h"
#include "logcapture.h"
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

// Each library that a Windows may have, alone or after names that are not
// there: the first that loads is taken, and every slot of it answers "not
// connected" (no pad is plugged in here). None: one Warn line, no slot.
TEST(XInputPadsTest, TheFirstLibraryThatLoadsServesThePads)
{
    struct Case
    {
        std::vector<char const *> libraries;
        char const *taken; // null: none
    };
    std::vector<Case> const cases = {
        {{"xinput1_4.dll", "xinput1_3.dll", "xinput9_1_0.dll"}, "xinput1_4.dll"},
        {{"qub-absent.dll", "xinput1_3.dll", "xinput9_1_0.dll"}, "xinput1_3.dll"},
        {{"qub-absent.dll", "qub-absent2.dll", "xinput9_1_0.dll"}, "xinput9_1_0.dll"},
        // A system library without XInputGetState is passed over.
        {{"kernel32.dll", "xinput9_1_0.dll"}, "xinput9_1_0.dll"},
        {{"qub-absent.dll", "kernel32.dll"}, nullptr},
    };
    for (Case const &c : cases)
    {
        SCOPED_TRACE(c.libraries.front());
        test::LogCapture log;
        XInputPads pads(c.libraries.data(), (int)c.libraries.size());
        if (c.taken)
        {
            ASSERT_NE(pads.Library(), nullptr);
            EXPECT_STREQ(pads.Library(), c.taken);
            EXPECT_EQ(log.Lines(), std::vector<std::string>{std::string("DEBUG: pads through ") + c.taken + "\n"});
        }
        else
        {
            EXPECT_EQ(pads.Library(), nullptr);
            EXPECT_EQ(log.Lines(), std::vector<std::string>{"WARN: no XInput library (qub-absent.dll, kernel32.dll): "
                                                            "pads are not read, the keys play\n"});
        }
        PadState state = {};
        state.m_buttons = 0x1234;
        for (int user = 0; user < 4; ++user)
            EXPECT_FALSE(pads.GetState(user, state)) << user;
        EXPECT_EQ(state.m_buttons, 0x1234); // left alone
        EXPECT_EQ(pads.GetName(0).Count(), 0);
    }
}

// A DLL of XInput's kind beside the program (qub-planted-xinput.dll, built
// with the tests) is found by a plain LoadLibrary, never by the pads: only
// the system's folder is searched.
TEST(XInputPadsTest, OnlyTheSystemFolderIsSearched)
{
    HMODULE planted = LoadLibraryA("qub-planted-xinput.dll");
    ASSERT_NE(planted, nullptr) << "the planted DLL is not beside the tests";
    EXPECT_NE(GetProcAddress(planted, "XInputGetState"), nullptr);
    FreeLibrary(planted);

    char const *names[] = {"qub-planted-xinput.dll"};
    test::LogCapture log;
    XInputPads pads(names, 1);
    EXPECT_EQ(pads.Library(), nullptr);
    PadState state = {};
    EXPECT_FALSE(pads.GetState(0, state)); // the planted one answers every slot
}

// The game's own list: a stock Windows 10 has the first.
TEST(XInputPadsTest, TheGameTakesXInput14WhereItIs)
{
    test::LogCapture log;
    XInputPads pads;
    EXPECT_STREQ(pads.Library(), "xinput1_4.dll");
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

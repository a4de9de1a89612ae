// Devices, the registry, the standard key tables and their lookups.
#include <gtest/gtest.h>

#include "input/inputdevice.h"
#include "input/keys.h"
#include "input/sdlinput.h"

using namespace qub;

namespace
{

// One expected row, checked three ways: name to number, number to name, and number to symbol. A
// mismatch is reported under the row's name.
struct KeyRow
{
    char const *name;
    int key;
    int symbol; // SDL 1.2 key symbol read for it; -1: none
};

// The first and last key of every run, and the names that are easy to get
// wrong.
KeyRow const kKeyRows[] = {
    {"Unknown", 0, 0}, {"First", 1, 0}, {"Backspace", 2, 8}, {"Tab", 3, 9},
    {"Clear", 4, 12}, {"Return", 5, 13}, {"Pause", 6, 19}, {"Escape", 7, 27},
    {"Space", 8, 32}, {"Exclaim", 9, 33}, {"DoubleQuote", 10, 34}, {"Dollar", 12, 36},
    {"Ampersand", 13, 38}, {"Quote", 14, 39}, {"RightParen", 16, 41}, {"Comma", 19, 44},
    {"Slash", 22, 47}, {"K0", 23, 48}, {"K9", 32, 57}, {"Colon", 33, 58}, {"At", 39, 64},
    {"LeftBracket", 40, 91}, {"BackSlash", 41, 92}, {"Backquote", 45, 96},
    {"A", 46, 97}, {"Q", 62, 113}, {"Z", 71, 122}, {"Delete", 72, 127},
    {"World0", 73, 160}, {"World9", 82, 169}, {"World10", 83, 170}, {"World95", 168, 255},
    {"KP0", 169, 256}, {"KP9", 178, 265}, {"KPPeriod", 179, 266}, {"KPEquals", 185, 272},
    {"Up", 186, 273}, {"Left", 189, 276}, {"PageDown", 194, 281},
    {"F1", 195, 282}, {"F10", 204, 291}, {"F15", 209, 296},
    {"NumLock", 210, 300}, {"ScrollLock", 212, 302}, {"RightShift", 213, 303},
    {"LeftSuper", 221, 311}, {"Compose", 224, 314},
    {"Help", 225, 315}, {"Undo", 232, 322}, {"Last", 233, -1},
};

} // namespace

TEST(KeyboardTest, KeyTableNamesNumbersAndSymbols)
{
    InputDevice *keyboard = Keys::CreateKeyboard();
    EXPECT_EQ(keyboard->GetName(), "Keyboard");
    ASSERT_EQ(keyboard->KeyCount(), 234);
    EXPECT_EQ(keyboard->AxisCount(), 0);
    EXPECT_EQ(keyboard->CursorCount(), 0);

    for (KeyRow const &row : kKeyRows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(keyboard->FindKey(row.name), row.key);
        EXPECT_EQ(keyboard->KeyName(row.key), row.name);
        EXPECT_EQ(SdlInput::KeySymbol(row.key), row.symbol);
    }

    // Names are unique, and symbols strictly increase after "First".
    for (int k = 0; k < 234; ++k)
        EXPECT_EQ(keyboard->FindKey(keyboard->KeyName(k).C()), k) << keyboard->KeyName(k).C();
    for (int k = 2; k < 233; ++k)
        EXPECT_GT(SdlInput::KeySymbol(k), SdlInput::KeySymbol(k - 1)) << k;

    delete keyboard;
}

TEST(KeyboardTest, LookupsAreExact)
{
    InputDevice *keyboard = Keys::CreateKeyboard();
    for (char const *name : {"space", "SPACE", "Space ", "", "a", "World96", "F16", "Lef"})
        EXPECT_EQ(keyboard->FindKey(name), -1) << '"' << name << '"';
    delete keyboard;
}

TEST(MouseTest, StandardLayout)
{
    InputDevice *mouse = Keys::CreateMouse();
    EXPECT_EQ(mouse->GetName(), "Mouse");
    ASSERT_EQ(mouse->KeyCount(), 4);
    char const *keys[] = {"Left", "Middle", "Right", "InScreen"};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(mouse->FindKey(keys[k]), k);
        EXPECT_FALSE(mouse->IsKeyDown(k));
    }
    ASSERT_EQ(mouse->AxisCount(), 2);
    EXPECT_EQ(mouse->FindAxis("X"), 0);
    EXPECT_EQ(mouse->FindAxis("Y"), 1);
    EXPECT_EQ(mouse->GetAxisValue(0), 0.0f);
    EXPECT_EQ(mouse->GetAxisValue(1), 0.0f);
    ASSERT_EQ(mouse->CursorCount(), 1);
    EXPECT_EQ(mouse->FindCursor("Cursor"), 0);
    EXPECT_EQ(mouse->GetCursor(0).m_position, vec2(0, 0));
    EXPECT_EQ(mouse->GetCursor(0).m_pixel, ivec2(0, 0));
    delete mouse;
}

TEST(InputDeviceTest, StateHoldsWhatWasWrittenLast)
{
    InputDevice d("Pad");
    d.AddKey("Fire");
    d.AddKey("Jump");
    d.AddAxis("Stick");
    d.AddCursor("Aim");
    EXPECT_EQ(d.GetAxisValue(0), 0.0f);

    d.SetKey(1, true);
    d.SetAxis(0, 0.5f);
    d.SetCursor(0, vec2(0.25f, 0.75f), ivec2(160, 360));
    EXPECT_FALSE(d.IsKeyDown(0));
    EXPECT_TRUE(d.IsKeyDown(1));
    EXPECT_EQ(d.GetAxisValue(0), 0.5f);
    EXPECT_EQ(d.GetCursor(0).m_position, vec2(0.25f, 0.75f));
    EXPECT_EQ(d.GetCursor(0).m_pixel, ivec2(160, 360));
    EXPECT_EQ(d.FindKey("Jump"), 1);
    EXPECT_EQ(d.FindAxis("Fire"), -1);
}

TEST(InputDeviceTest, RegistryFindsEarliestOfAName)
{
    int before = InputDevice::DeviceCount();
    InputDevice *first = new InputDevice("Joystick1");
    InputDevice *other = new InputDevice("Joystick2");
    InputDevice *second = new InputDevice("Joystick1");
    ASSERT_EQ(InputDevice::DeviceCount(), before + 3);
    EXPECT_EQ(InputDevice::FindDevice("Joystick1"), first);
    EXPECT_EQ(InputDevice::FindDevice("Joystick2"), other);
    EXPECT_EQ(InputDevice::FindDevice("joystick1"), nullptr);
    EXPECT_EQ(InputDevice::FindDevice("Joystick"), nullptr);

    delete first;
    EXPECT_EQ(InputDevice::FindDevice("Joystick1"), second);
    // Removal keeps the order of the others.
    EXPECT_EQ(InputDevice::GetDevice(before), other);
    EXPECT_EQ(InputDevice::GetDevice(before + 1), second);
    delete second;
    delete other;
    EXPECT_EQ(InputDevice::DeviceCount(), before);
}

// The device has one key and no axes, so key 1 is just past the end and axis 1 lies outside an
// empty table. Each death statement runs in a child process, which lets the test go on after a
// fatal call.
TEST(InputDeviceDeathTest, NumberOutsideTableIsFatal)
{
    InputDevice d("Small");
    d.AddKey("Only");
    EXPECT_DEATH(d.IsKeyDown(1), "assertion at base/array:");
    EXPECT_DEATH(d.SetAxis(1, 1.0f), "assertion at base/array:");
    // Matching the condition text shows that -1 is stopped by the lower bound check; the pattern
    // leaves the line number open.
    EXPECT_DEATH(d.IsKeyDown(-1), "assertion at base/array:[0-9]+: n >= 0");
}

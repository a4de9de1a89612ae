/*
 * Maps key numbers to names and builds the keyboard and mouse devices. The numbers run through
 * three joined ranges: a literal table, 96 generated names and a second literal table.
 * KeyboardKeyName picks the range and subtracts its start. CreateKeyboard adds the names in number
 * order, so a number in the tables is also the device's key number.
 */
#include "input/keys.h"

#include "base/assert.h"

namespace qub
{

namespace
{

// The key names follow SDL 1.2's key-symbol list one for one, in its order,
// so the key number is the position in that list ("Unknown" and "First"
// both stand for symbol 0; "Last" is the end marker).
char const *const kBeforeWorld[] = {
    "Unknown", "First", "Backspace", "Tab", "Clear", "Return", "Pause", "Escape",
    "Space", "Exclaim", "DoubleQuote", "Hash", "Dollar", "Ampersand", "Quote",
    "LeftParen", "RightParen", "Asterisk", "Plus", "Comma", "Minus", "Period", "Slash",
    "K0", "K1", "K2", "K3", "K4", "K5", "K6", "K7", "K8", "K9",
    "Colon", "Semicolon", "Less", "Equals", "Greater", "Question", "At",
    "LeftBracket", "BackSlash", "RightBracket", "Caret", "Underscore", "Backquote",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "Delete",
};

constexpr int kWorldKeys = 96;

char const *const kAfterWorld[] = {
    "KP0", "KP1", "KP2", "KP3", "KP4", "KP5", "KP6", "KP7", "KP8", "KP9",
    "KPPeriod", "KPDivide", "KPMultiply", "KPMinus", "KPPlus", "KPEnter", "KPEquals",
    "Up", "Down", "Right", "Left", "Insert", "Home", "End", "PageUp", "PageDown",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10",
    "F11", "F12", "F13", "F14", "F15",
    "NumLock", "CapsLock", "ScrollLock", "RightShift", "LeftShift", "RightCtrl",
    "LeftCtrl", "RightAlt", "LeftAlt", "RightMeta", "LeftMeta", "LeftSuper",
    "RightSuper", "Mode", "Compose",
    "Help", "Print", "SysReq", "Break", "Menu", "Power", "Euro", "Undo",
    "Last",
};

constexpr int kBefore = (int)(sizeof(kBeforeWorld) / sizeof(*kBeforeWorld));
constexpr int kAfter = (int)(sizeof(kAfterWorld) / sizeof(*kAfterWorld));
static_assert(kBefore == 73, "World0 is key 73");
// 73 + 96 + 65 = 234. A name added to or dropped from the second table stops the build here
// instead of shifting the keys after it.
static_assert(kBefore + kWorldKeys + kAfter == Keys::kKeyboardKeys);

// "World0" to "World95", built at compile time.
struct WorldNames
{
    // Eight bytes hold the longest name exactly: "World95" is seven characters plus the
    // terminator.
    char m_names[kWorldKeys][8];

    constexpr WorldNames() : m_names()
    {
        for (int i = 0; i < kWorldKeys; ++i)
        {
            char *p = m_names[i];
            for (char c : {'W', 'o', 'r', 'l', 'd'})
                *p++ = c;
            // Below 10 there is no leading zero: 7 gives "World7", 42 gives "World42".
            if (i >= 10)
                *p++ = (char)('0' + i / 10);
            *p++ = (char)('0' + i % 10);
            *p = '\0';
        }
    }
};

constexpr WorldNames kWorldNames;

} // namespace

char const *Keys::KeyboardKeyName(int key)
{
    QUB_ASSERT(key >= 0 && key < kKeyboardKeys);
    if (key < kBefore)
        return kBeforeWorld[key];
    // Key 100 lands here: 100 - 73 = 27, so "World27".
    if (key < kBefore + kWorldKeys)
        return kWorldNames.m_names[key - kBefore];
    // Key 186 gives 186 - 73 - 96 = 17, which is "Up".
    return kAfterWorld[key - kBefore - kWorldKeys];
}

InputDevice *Keys::CreateKeyboard()
{
    InputDevice *keyboard = new InputDevice(g_name_keyboard);
    for (int k = 0; k < kKeyboardKeys; ++k)
        keyboard->AddKey(KeyboardKeyName(k));
    return keyboard;
}

InputDevice *Keys::CreateMouse()
{
    InputDevice *mouse = new InputDevice(g_name_mouse);
    // These calls must keep the order of the MOUSE_ enums, since a key's or axis's number is its
    // insertion position.
    mouse->AddKey("Left");
    mouse->AddKey("Middle");
    mouse->AddKey("Right");
    mouse->AddKey("InScreen");
    mouse->AddAxis("X");
    mouse->AddAxis("Y");
    mouse->AddCursor("Cursor");
    return mouse;
}

} // namespace qub

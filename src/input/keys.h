// The standard devices' tables: the keyboard's 234 keys, named after SDL
// 1.2's key symbols one for one and in their order (so a key's number is its
// place in that list: "Unknown" and "First" both stand for symbol 0, "Last"
// is the end marker), and the mouse's buttons, axes and cursor. The names
// are the engine's own, whatever backend fills the devices; which system
// key reads each one is the backend's business.
//
// Threads: the tables are constant; the devices are made where a backend
// is built (main thread) or by tests.
#pragma once

#include "input/inputdevice.h"

namespace qub
{

class Keys
{
public:
    static constexpr int kKeyboardKeys = 234;
    static char const *KeyboardKeyName(int key);
    // A new "Keyboard" device with every key of the table.
    static InputDevice *CreateKeyboard();

    enum
    {
        MOUSE_LEFT = 0,
        MOUSE_MIDDLE,
        MOUSE_RIGHT,
        MOUSE_INSCREEN,
        MOUSE_KEYS,
    };
    enum
    {
        MOUSE_X = 0,
        MOUSE_Y,
    };
    // A new "Mouse" device: keys "Left", "Middle", "Right", "InScreen", axes
    // "X" and "Y", cursor "Cursor".
    static InputDevice *CreateMouse();
};

} // namespace qub

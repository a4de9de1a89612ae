// The engine's neutral record of one input source: named keys with a
// pressed flag each, named axes with a value each, named cursors with a
// position each. Backends create devices and write their latest state;
// controllers find devices and keys by name and read them. A device keeps
// no history (controllers keep what they need for edges).
//
// Threads: devices are written by the SDL backend in the draw tick (main
// thread) and by the pad backend in the game tick, and read in game ticks;
// the two ticks never overlap, so nothing here locks. The registry changes
// only while backends are built or destroyed (start-up, shutdown).
#pragma once

#include "base/array.h"
#include "base/string.h"
#include "math/vector.h"

namespace qub
{

// The names under which the SDL backend creates its two devices, and with
// which game code binds to them.
extern char const *const g_name_keyboard; // "Keyboard"
extern char const *const g_name_mouse;    // "Mouse"

class InputDevice
{
public:
    struct Axis
    {
        float m_value;
        float m_scale;
    };

    struct Cursor
    {
        vec2 m_position; // fractions of the window
        ivec2 m_pixel;
    };

    // Registers the device (at the end of the registry).
    explicit InputDevice(char const *name);
    // Leaves the registry; later devices keep their order.
    ~InputDevice();

    InputDevice(InputDevice const &) = delete;
    InputDevice &operator=(InputDevice const &) = delete;

    // The new key, axis or cursor gets the next number.
    void AddKey(char const *name);
    void AddAxis(char const *name);
    void AddCursor(char const *name);

    // Numbers outside the tables are fatal assertions.
    void SetKey(int key, bool down) { m_keys[key] = down; }
    void SetAxis(int axis, float value) { m_axes[axis].m_value = value; }
    void SetCursor(int cursor, vec2 position, ivec2 pixel) { m_cursors[cursor] = {position, pixel}; }

    bool IsKeyDown(int key) const { return m_keys[key]; }
    float GetAxisValue(int axis) const { return m_axes[axis].m_value * m_axes[axis].m_scale; }
    Cursor const &GetCursor(int cursor) const { return m_cursors[cursor]; }

    // First match in insertion order, compared exactly; -1 when absent.
    int FindKey(char const *name) const;
    int FindAxis(char const *name) const;
    int FindCursor(char const *name) const;

    String const &GetName() const { return m_name; }
    int KeyCount() const { return m_keys.Count(); }
    int AxisCount() const { return m_axes.Count(); }
    int CursorCount() const { return m_cursors.Count(); }
    String const &KeyName(int key) const { return m_keynames[key]; }
    String const &AxisName(int axis) const { return m_axisnames[axis]; }
    String const &CursorName(int cursor) const { return m_cursornames[cursor]; }

    // The earliest registered device of that name, or null.
    static InputDevice *FindDevice(char const *name);
    static int DeviceCount();
    static InputDevice *GetDevice(int n);

private:
    String m_name;
    Array<String> m_keynames;
    Array<String> m_axisnames;
    Array<String> m_cursornames;
    Array<bool> m_keys;
    Array<Axis> m_axes;
    Array<Cursor> m_cursors;
};

} // namespace qub

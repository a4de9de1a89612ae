// The SDL 1.2 backend: the "Keyboard" and "Mouse" devices and one
// "Joystick%d" device per usable SDL joystick, written once per frame in
// the draw tick; SDL's quit event (the window's close button) starts the
// ticker's shutdown. Keyboard and mouse events are not passed on: the
// devices hold states, read from SDL's key table and mouse state.
//
// Joysticks that the pad backend serves (D3d9Input, built first) are
// skipped, so that no pad shows up twice. Threads: main thread only; built
// at start-up after SDL's video, ticked in draw ticks.
#pragma once

#include "base/array.h"
#include "entity.h"
#include "input/inputdevice.h"
#include "math/vector.h"

struct _SDL_Joystick;

namespace qub
{

class SdlInput : public Entity
{
public:
    // The size of the window's video surface and of the desktop, in pixels.
    SdlInput(int width, int height, int screenwidth, int screenheight);
    ~SdlInput() override;

    SdlInput(SdlInput const &) = delete;
    SdlInput &operator=(SdlInput const &) = delete;

    void TickDraw(float seconds) override;

    // The SDL 1.2 key symbol that keyboard key `key` reads; the end marker
    // "Last" reads nothing and gives -1.
    static int KeySymbol(int key);
    // Whether an SDL joystick of this name is left out: laptop motion
    // sensors, and pads that reach the game through the pad backend.
    static bool SkipsJoystick(char const *name);
    // One device per joystick: "Joystick%d" with `index` + 1, axes
    // "Axis%d" and keys "Button%d" counting from 1.
    static InputDevice *CreateJoystickDevice(int index, int axes, int buttons);

private:
    struct Joystick
    {
        _SDL_Joystick *m_handle;
        InputDevice *m_device;
    };

    // The height that turns SDL's downward y upwards.
    float ViewportHeight() const;

    Array<Joystick> m_joysticks;
    InputDevice *m_mouse;
    InputDevice *m_keyboard;
    ivec2 m_prevmouse;
    float m_width, m_height;
    float m_screenwidth, m_screenheight;
};

} // namespace qub

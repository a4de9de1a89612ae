// The SDL 1.2 backend: the "Keyboard" and "Mouse" devices and one
// "Joystick%d" device per usable SDL joystick, written once per frame: by
// the ticker's latch hook just before each game tick is queued (input read
// as late as it can be, for the tick that uses it), or in the draw tick of
// a frame that had no latch; SDL's quit event (the window's close button)
// starts the ticker's shutdown. Keyboard and mouse events are not passed
// on: the devices hold states, read from SDL's key table and mouse state.
//
// Joysticks that another backend serves (the pad backend, built first) are
// skipped, so that no pad shows up twice; the backend learns which through
// its hooks, as it learns the drawing viewport, so it knows neither the pad
// backend nor the renderer. Joystick devices, like the keyboard and mouse,
// live until the program ends: controllers bound to them may outlive the
// backend, and a later backend takes them over.
//
// Threads: main thread only; built at start-up after SDL's video, read in
// the latch (the game thread idle) or in draw ticks.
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
    using ClaimedFn = bool (*)(char const *name);

    // SDL's joystick calls, as the backend uses them; tests give their own.
    struct JoystickCalls
    {
        int (*m_count)();
        _SDL_Joystick *(*m_open)(int index);
        char const *(*m_name)(int index);
        int (*m_axes)(_SDL_Joystick *);
        int (*m_buttons)(_SDL_Joystick *);
        void (*m_update)();
        int (*m_button)(_SDL_Joystick *, int button); // non-zero: down
        int (*m_axis)(_SDL_Joystick *, int axis);     // -32768 .. 32767
        void (*m_close)(_SDL_Joystick *);
    };

    // What the backend asks the rest of the program; the application shell
    // fills them. Either may be null.
    struct Hooks
    {
        // True for an SDL joystick name that another backend serves.
        ClaimedFn m_claimed = nullptr;
        // The drawing viewport's height in pixels, which turns SDL's
        // downward y upwards; null: the window's height.
        int (*m_viewportheight)() = nullptr;
        // Null: SDL's own.
        JoystickCalls const *m_joysticks = nullptr;
        // The window was exposed, restored or given the focus: what it
        // shows may be lost, so the next frame must be drawn and shown.
        void (*m_damaged)() = nullptr;
    };

    // The size of the window's video surface and of the desktop, in pixels.
    SdlInput(int width, int height, int screenwidth, int screenheight, Hooks const &hooks);
    // No hooks.
    SdlInput(int width, int height, int screenwidth, int screenheight);
    ~SdlInput() override;

    SdlInput(SdlInput const &) = delete;
    SdlInput &operator=(SdlInput const &) = delete;

    void TickDraw(float seconds) override;
    // Reads SDL's events and states into the devices now.
    void Read();

    // The SDL 1.2 key symbol that keyboard key `key` reads; the end marker
    // "Last" reads nothing and gives -1.
    static int KeySymbol(int key);
    // Whether an SDL joystick of this name is left out: laptop motion
    // sensors, Windows' name for Xbox pads, and what `claimed` says another
    // backend serves.
    static bool SkipsJoystick(char const *name, ClaimedFn claimed = nullptr);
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

    // The process's device for joystick `index` of that shape.
    static InputDevice *JoystickDevice(int index, int axes, int buttons);

    Hooks m_hooks;
    JoystickCalls m_calls;
    Array<Joystick> m_joysticks;
    InputDevice *m_mouse;
    InputDevice *m_keyboard;
    ivec2 m_prevmouse;
    float m_width, m_height;
    float m_screenwidth, m_screenheight;
    // Read since the last draw tick.
    bool m_read = false;
};

} // namespace qub

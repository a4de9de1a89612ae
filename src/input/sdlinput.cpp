#include "input/sdlinput.h"

#include <SDL.h>
#include <cstring>

#include "base/string.h"
#include "input/keys.h"
#include "input/sdlkeys.h"
#include "ticker.h"

namespace qub
{

namespace
{

// One keyboard and one mouse for the whole process: they outlive the
// backend (controllers may still point at them during shutdown), and a
// later backend takes them over instead of registering a second pair that
// lookups would never find.
InputDevice *g_keyboard = nullptr;
InputDevice *g_mouse = nullptr;
// The same for joysticks, in the order they were made.
Array<InputDevice *> g_joysticks;

int SdlCount() { return SDL_NumJoysticks(); }
SDL_Joystick *SdlOpen(int index) { return SDL_JoystickOpen(index); }
char const *SdlName(int index) { return SDL_JoystickName(index); }
int SdlButton(SDL_Joystick *j, int button) { return SDL_JoystickGetButton(j, button); }
int SdlAxis(SDL_Joystick *j, int axis) { return SDL_JoystickGetAxis(j, axis); }

// The backend the ticker's latch reads (the latest one made).
SdlInput *g_latched = nullptr;

void Latch()
{
    if (g_latched)
        g_latched->Read();
}

// Filled by position: the order has to follow the members of JoystickCalls, and some of them share
// a type, so a swap could still compile.
constexpr SdlInput::JoystickCalls kSdlCalls = {
    SdlCount, SdlOpen, SdlName, SDL_JoystickNumAxes, SDL_JoystickNumButtons,
    SDL_JoystickUpdate, SdlButton, SdlAxis, SDL_JoystickClose,
};

} // namespace

SdlInput::SdlInput(int width, int height, int screenwidth, int screenheight, Hooks const &hooks)
  : m_hooks(hooks),
    m_calls(hooks.m_joysticks ? *hooks.m_joysticks : kSdlCalls),
    m_prevmouse(0, 0),
    m_width((float)width),
    m_height((float)height),
    m_screenwidth((float)screenwidth),
    m_screenheight((float)screenheight)
{
    SDL_Init(SDL_INIT_JOYSTICK | SDL_INIT_TIMER);

    if (!g_keyboard)
        g_keyboard = Keys::CreateKeyboard();
    if (!g_mouse)
        g_mouse = Keys::CreateMouse();
    m_keyboard = g_keyboard;
    m_mouse = g_mouse;

    for (int i = 0; i < m_calls.m_count(); ++i)
    {
        SDL_Joystick *handle = m_calls.m_open(i);
        if (!handle)
            continue;
        char const *name = m_calls.m_name(i);
        if (SkipsJoystick(name ? name : "", m_hooks.m_claimed))
        {
            m_calls.m_close(handle);
            continue;
        }
        InputDevice *device = JoystickDevice(i, m_calls.m_axes(handle), m_calls.m_buttons(handle));
        m_joysticks.Push({handle, device});
    }

    m_gamegroup = GAMEGROUP_BEFORE;
    g_latched = this;
    Ticker::SetLatchHook(Latch);
}

SdlInput::SdlInput(int width, int height, int screenwidth, int screenheight)
  : SdlInput(width, height, screenwidth, screenheight, Hooks())
{
}

SdlInput::~SdlInput()
{
    // On the game thread, while the main thread waits for the tick: the
    // latch runs only between ticks.
    if (g_latched == this)
        g_latched = nullptr;
    for (Joystick &j : m_joysticks)
    {
        m_calls.m_close(j.m_handle);
        // Controllers may still read it: it reads as released from now on.
        InputDevice *d = j.m_device;
        for (int b = 0; b < d->KeyCount(); ++b)
            d->SetKey(b, false);
        for (int a = 0; a < d->AxisCount(); ++a)
            d->SetAxis(a, 0.0f);
    }
    m_joysticks.Clear();
}

int SdlInput::KeySymbol(int key)
{
    QUB_ASSERT(key >= 0 && key < Keys::kKeyboardKeys);
    return SdlKeys::Symbol(key);
}

bool SdlInput::SkipsJoystick(char const *name, ClaimedFn claimed)
{
    return strstr(name, "HDAPS") || strstr(name, "XBOX 360 For Windows") || (claimed && claimed(name));
}

InputDevice *SdlInput::CreateJoystickDevice(int index, int axes, int buttons)
{
    // Axes and keys are added in SDL's order, so device index n and SDL index n mean the same
    // input, which the tick relies on.
    InputDevice *device = new InputDevice(String::Printf("Joystick%d", index + 1).C());
    for (int a = 0; a < axes; ++a)
        device->AddAxis(String::Printf("Axis%d", a + 1).C());
    for (int b = 0; b < buttons; ++b)
        device->AddKey(String::Printf("Button%d", b + 1).C());
    return device;
}

InputDevice *SdlInput::JoystickDevice(int index, int axes, int buttons)
{
    String name = String::Printf("Joystick%d", index + 1);
    // The shape has to match as well as the name, because the tick asks the handle for as many
    // buttons and axes as the device has.
    for (InputDevice *d : g_joysticks)
        if (d->GetName() == name && d->AxisCount() == axes && d->KeyCount() == buttons)
            return d;
    InputDevice *device = CreateJoystickDevice(index, axes, buttons);
    g_joysticks.Push(device);
    return device;
}

float SdlInput::ViewportHeight() const
{
    // Without a viewport (tests of the backend alone) it would be the whole
    // window.
    return m_hooks.m_viewportheight ? (float)m_hooks.m_viewportheight() : m_height;
}

void SdlInput::TickDraw(float seconds)
{
    Entity::TickDraw(seconds);
    if (!m_read)
        Read();
    m_read = false;
}

void SdlInput::Read()
{
    m_read = true;
    m_calls.m_update();
    for (Joystick &j : m_joysticks)
    {
        for (int b = 0; b < j.m_device->KeyCount(); ++b)
            j.m_device->SetKey(b, m_calls.m_button(j.m_handle, b) != 0);
        for (int a = 0; a < j.m_device->AxisCount(); ++a)
            j.m_device->SetAxis(a, m_calls.m_axis(j.m_handle, a) * (1.0f / 32768.0f));
    }

    SDL_Event ev;
    while (SDL_PollEvent(&ev))
    {
        switch (ev.type)
        {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // 1 to 3 are the three buttons; 4 and 5 the wheel, 6 and up
            // side buttons, which the mouse device has no key for.
            if (ev.button.button >= SDL_BUTTON_LEFT && ev.button.button <= SDL_BUTTON_RIGHT)
                m_mouse->SetKey(ev.button.button - 1, ev.type == SDL_MOUSEBUTTONDOWN);
            break;
        case SDL_QUIT:
            Ticker::Shutdown();
            break;
        case SDL_VIDEOEXPOSE:
            if (m_hooks.m_damaged)
                m_hooks.m_damaged();
            break;
        case SDL_ACTIVEEVENT:
            if (ev.active.gain && m_hooks.m_damaged)
                m_hooks.m_damaged();
            break;
        default:
            break;
        }
    }

    bool focus = (SDL_GetAppState() & SDL_APPMOUSEFOCUS) != 0;
    ivec2 mouse(-1, -1);
    if (focus)
    {
        int x, y;
        SDL_GetMouseState(&x, &y);
        mouse = ivec2(x, (int)ViewportHeight() - y - 1);
    }

    if (mouse.x >= 0 && mouse.x < m_width && mouse.y >= 0 && mouse.y < m_height)
    {
        m_mouse->SetCursor(0, vec2(mouse.x / m_width, mouse.y / m_height), mouse);
        float m = m_screenwidth > m_screenheight ? m_screenwidth : m_screenheight;
        // Without a desktop size (SDL could not tell), scale by the window.
        if (m <= 0.0f)
            m = m_width > m_height ? m_width : m_height;
        m_mouse->SetAxis(Keys::MOUSE_X, (mouse.x - m_prevmouse.x) * 100.0f / m);
        m_mouse->SetAxis(Keys::MOUSE_Y, (mouse.y - m_prevmouse.y) * -100.0f / m);
    }
    m_mouse->SetKey(Keys::MOUSE_INSCREEN, focus);
    m_prevmouse = mouse;

    int count = 0;
    unsigned char const *keys = SdlKeys::States(&count);
    for (int k = 0; k < Keys::kKeyboardKeys; ++k)
    {
        int sym = SdlKeys::Symbol(k);
        m_keyboard->SetKey(k, sym >= 0 && sym < count && keys[sym]);
    }
}

} // namespace qub

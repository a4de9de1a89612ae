/*
 * Turns the state of input devices into key and axis values, sampled once per game tick. The bind
 * calls resolve names to indices up front, and a name that is not found is logged and adds no
 * binding. TickGame then polls the bound devices and keeps the previous sample beside the current
 * one, so that a change between two ticks shows. Controllers enter themselves in a shared list,
 * where FindController looks them up by name.
 */
#include "input/controller.h"

#include <cstring>

#include "log.h"

namespace qub
{

namespace
{

Array<Controller *> g_controllers;

InputDevice *FindBindDevice(char const *device)
{
    InputDevice *d = InputDevice::FindDevice(device);
    if (!d)
        Log::Warn("Trying to bind controller to device %s which doesn't exist", device);
    return d;
}

int FindBindKey(InputDevice *d, char const *device, char const *key)
{
    int k = d->FindKey(key);
    if (k < 0)
        Log::Warn("Trying to bind controller to key %s.%s which doesn't exist", device, key);
    return k;
}

int FindBindAxis(InputDevice *d, char const *device, char const *axis)
{
    int a = d->FindAxis(axis);
    if (a < 0)
        Log::Warn("Trying to bind controller to axis %s.%s which doesn't exist", device, axis);
    return a;
}

} // namespace

void KeyBinding::Bind(char const *device, char const *key)
{
    if (InputDevice *d = FindBindDevice(device))
        Bind(d, key);
}

// The device must not be null, and its pointer is kept and read at each Update, so it has to
// outlive the binding.
void KeyBinding::Bind(InputDevice *device, char const *key)
{
    int k = FindBindKey(device, device->GetName().C(), key);
    if (k >= 0)
        m_bindings.Push({device, k});
}

void KeyBinding::BindAxis(InputDevice *device, char const *axis, float threshold)
{
    int a = FindBindAxis(device, device->GetName().C(), axis);
    if (a >= 0)
        m_axisbindings.Push({device, a, threshold});
}

void KeyBinding::Update()
{
    m_previous = m_current;
    m_current = false;
    // One held binding is enough: both loops stop as soon as the key counts as down.
    for (int i = 0; i < m_bindings.Count() && !m_current; ++i)
        m_current = m_bindings[i].m_device->IsKeyDown(m_bindings[i].m_key);
    for (int i = 0; i < m_axisbindings.Count() && !m_current; ++i)
    {
        Axis const &a = m_axisbindings[i];
        float v = a.m_device->GetAxisValue(a.m_axis);
        // The sign of the threshold picks the direction: -0.5 is down at -0.7 but not at -0.3,
        // while 0.5 is down at 0.7. Zero counts as positive, so an axis resting at 0 holds the key
        // down.
        m_current = a.m_threshold < 0.0f ? v <= a.m_threshold : v >= a.m_threshold;
    }
}

void AxisBinding::BindAxis(char const *device, char const *axis)
{
    InputDevice *d = FindBindDevice(device);
    if (!d)
        return;
    int a = FindBindAxis(d, device, axis);
    if (a >= 0)
        m_axisbindings.Push({d, a});
}

void AxisBinding::BindKeys(char const *device, char const *negative, char const *positive)
{
    InputDevice *d = FindBindDevice(device);
    if (!d)
        return;
    // A null negative is allowed and stored as -1; a named but unknown one drops the whole pair.
    int n = negative ? FindBindKey(d, device, negative) : -1;
    if (negative && n < 0)
        return;
    int p = FindBindKey(d, device, positive);
    if (p < 0)
        return;
    m_keybindings.Push({d, n, p});
}

float AxisBinding::Retrieve() const
{
    float high = 0.0f, low = 0.0f;
    for (Axis const &a : m_axisbindings)
    {
        float v = a.m_device->GetAxisValue(a.m_axis);
        high = v > high ? v : high;
        low = v < low ? v : low;
    }
    for (KeyPair const &k : m_keybindings)
    {
        float v = k.m_device->IsKeyDown(k.m_positive) ? 1.0f : 0.0f;
        if (k.m_negative != -1 && k.m_device->IsKeyDown(k.m_negative))
            v -= 1.0f;
        high = v > high ? v : high;
        low = v < low ? v : low;
    }
    // Sources pushing the same way do not add up, opposite ones offset each other: an axis at -0.4
    // and a held positive key give -0.4 + 1 = 0.6.
    return low + high;
}

void AxisBinding::Update()
{
    m_previous = m_current;
    m_current = m_axisbindings.Count() || m_keybindings.Count() ? Retrieve() : 0.0f;
}

Controller::Controller(char const *name)
  : m_name(name)
{
    m_gamegroup = GAMEGROUP_BEFORE;
    m_keys.Resize(kKeySlots);
    // Searched before the push, or the controller would find itself. A duplicate is still added.
    if (FindController(name))
        Log::Warn("a controller with this name has already been registered");
    g_controllers.Push(this);
}

Controller::~Controller()
{
    for (int i = 0; i < g_controllers.Count(); ++i)
        if (g_controllers[i] == this)
        {
            g_controllers.Remove(i);
            break;
        }
}

void Controller::TickGame(float seconds)
{
    Entity::TickGame(seconds);
    for (KeyBinding &k : m_keys)
        k.Update();
    for (AxisBinding &a : m_axes)
        a.Update();
}

int Controller::AddAxis()
{
    m_axes.Resize(m_axes.Count() + 1);
    return m_axes.Count() - 1;
}

Controller *Controller::FindController(char const *name)
{
    for (Controller *c : g_controllers)
        if (!strcmp(c->m_name.C(), name))
            return c;
    return nullptr;
}

} // namespace qub

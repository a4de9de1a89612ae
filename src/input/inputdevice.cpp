/*
 * Keeps a process-wide list of live devices and the name lookups on them. A device enters the list
 * when constructed and leaves it when destroyed; the list holds bare pointers and owns no device.
 * Each Add call appends to a name table and a value table together, so the index that a Find call
 * gets from the names also addresses the values.
 */
#include "input/inputdevice.h"

#include <cstring>

namespace qub
{

char const *const g_name_keyboard = "Keyboard";
char const *const g_name_mouse = "Mouse";

namespace
{

// Never destroyed: the keyboard and mouse stay registered until the process
// ends, and a device may be destroyed during static teardown.
Array<InputDevice *> &Registry()
{
    static Array<InputDevice *> *registry = new Array<InputDevice *>();
    return *registry;
}

int FindName(Array<String> const &names, char const *name)
{
    for (int i = 0; i < names.Count(); ++i)
        if (!strcmp(names[i].C(), name))
            return i;
    return -1;
}

} // namespace

InputDevice::InputDevice(char const *name)
  : m_name(name)
{
    Registry().Push(this);
}

InputDevice::~InputDevice()
{
    Array<InputDevice *> &registry = Registry();
    for (int i = 0; i < registry.Count(); ++i)
        if (registry[i] == this)
        {
            // The constructor registers a device once, so the first match is the only one and the
            // loop can stop before the shifted indices matter.
            registry.Remove(i);
            break;
        }
}

void InputDevice::AddKey(char const *name)
{
    m_keynames.Push(name);
    m_keys.Push(false);
}

void InputDevice::AddAxis(char const *name)
{
    m_axisnames.Push(name);
    // With scale 1, GetAxisValue returns exactly what SetAxis stored.
    m_axes.Push({0.0f, 1.0f});
}

void InputDevice::AddCursor(char const *name)
{
    m_cursornames.Push(name);
    m_cursors.Push({vec2::zero, ivec2(0, 0)});
}

int InputDevice::FindKey(char const *name) const { return FindName(m_keynames, name); }
int InputDevice::FindAxis(char const *name) const { return FindName(m_axisnames, name); }
int InputDevice::FindCursor(char const *name) const { return FindName(m_cursornames, name); }

InputDevice *InputDevice::FindDevice(char const *name)
{
    for (InputDevice *device : Registry())
        if (!strcmp(device->m_name.C(), name))
            return device;
    return nullptr;
}

int InputDevice::DeviceCount() { return Registry().Count(); }

InputDevice *InputDevice::GetDevice(int n) { return Registry()[n]; }

} // namespace qub

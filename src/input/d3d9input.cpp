#include "input/d3d9input.h"

#include <cstring>


namespace qub
{

namespace
{

// Live backends, for ServesJoystick. Changed when a backend is built (main
// thread, start-up) or destroyed (game thread, shutdown); read while the
// SDL backend is built, after this one.
Array<D3d9Input *> g_backends;

char const *const kKeyNames[D3d9Input::kKeys] = {
    "DPadUp", "DPadDown", "DPadLeft", "DPadRight", "Start", "Back", "LeftThumb",
    "RightThumb", "LeftShoulder", "RightShoulder", "A", "B", "X", "Y",
};

constexpr float kStickScale = 1.0f / 32768.0f;

} // namespace

D3d9Input::D3d9Input()
  : m_source(CreatePlatformPadSource()), m_ownsource(true)
{
    FindPads();
}

D3d9Input::D3d9Input(PadSource *source)
  : m_source(source), m_ownsource(false)
{
    FindPads();
}

void D3d9Input::FindPads()
{
    for (int i = 0; i < PadSource::kMaxPads; ++i)
    {
        PadState state;
        if (!m_source->GetState(i, state))
            continue;
        InputDevice *device = new InputDevice(String::Printf("Joystick%d", i + 1).C());
        for (int a = 0; a < kAxes; ++a)
            device->AddAxis(String::Printf("Axis%d", a + 1).C());
        for (int k = 0; k < kKeys; ++k)
            device->AddKey(kKeyNames[k]);
        m_pads.Push({i, device, m_source->GetName(i)});
    }
    g_backends.Push(this);
    m_gamegroup = GAMEGROUP_BEFORE;
}

D3d9Input::~D3d9Input()
{
    for (int i = 0; i < g_backends.Count(); ++i)
        if (g_backends[i] == this)
        {
            g_backends.Remove(i);
            break;
        }
    for (Pad &pad : m_pads)
        delete pad.m_device;
    m_pads.Clear();
    if (m_ownsource)
        delete m_source;
}

void D3d9Input::TickGame(float seconds)
{
    Entity::TickGame(seconds);
    for (Pad &pad : m_pads)
    {
        PadState s;
        if (!m_source->GetState(pad.m_user, s))
            continue;
        InputDevice *d = pad.m_device;
        d->SetAxis(0, s.m_thumblx * kStickScale);
        d->SetAxis(1, -s.m_thumbly * kStickScale);
        d->SetAxis(2, s.m_thumbrx * kStickScale);
        d->SetAxis(3, -s.m_thumbry * kStickScale);
        for (int b = 0; b < 16; ++b)
        {
            if (b == 10 || b == 11)
                continue;
            d->SetKey(b <= 9 ? b : b - 2, (s.m_buttons >> b) & 1);
        }
    }
}

bool D3d9Input::ServesJoystick(char const *name)
{
    for (D3d9Input *backend : g_backends)
        for (Pad const &pad : backend->m_pads)
            if (pad.m_name.Count() && !strcmp(pad.m_name.C(), name))
                return true;
    return false;
}

char const *D3d9Input::KeyName(int key)
{
    QUB_ASSERT(key >= 0 && key < kKeys);
    return kKeyNames[key];
}

} // namespace qub

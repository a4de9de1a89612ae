/*
 * Copies gamepad state from a pad source into input devices that controllers can bind to. FindPads
 * adds slots that answer for the first time, in the constructor and again at each refresh;
 * TickGame then polls the known pads and either writes their state or counts how long they have
 * been silent. The devices sit in a table per slot, shared by all backends and not freed with
 * them. The list of live backends lets the static queries look at their pads without an instance.
 */
#include "input/d3d9input.h"

#include <cstring>
#include <utility>

namespace qub
{

namespace
{

// Live backends, for ServesJoystick and FirstPad. Changed when a backend is
// built (main thread, start-up) or destroyed (game thread, shutdown); read
// while the SDL backend is built, after this one, and in game ticks.
Array<D3d9Input *> g_backends;

// One device per slot for the whole process, made when a pad first shows
// up there.
InputDevice *g_devices[PadSource::kMaxPads];

// The position in this table is the key number in the device, and Write relies on the order:
// entries 0 to 9 are button bits 0 to 9, and entries 10 to 13 are bits 12 to 15.
char const *const kKeyNames[D3d9Input::kKeys] = {
    "DPadUp", "DPadDown", "DPadLeft", "DPadRight", "Start", "Back", "LeftThumb",
    "RightThumb", "LeftShoulder", "RightShoulder", "A", "B", "X", "Y",
};

// Maps -32768 to exactly -1 and 32767 to just under 1.
constexpr float kStickScale = 1.0f / 32768.0f;

InputDevice *SlotDevice(int user)
{
    // A reference into the table, so that the assignment below fills the slot and later calls get
    // the same device.
    InputDevice *&device = g_devices[user];
    if (!device)
    {
        device = new InputDevice(String::Printf("Joystick%d", user + 1).C());
        for (int a = 0; a < D3d9Input::kAxes; ++a)
            device->AddAxis(String::Printf("Axis%d", a + 1).C());
        for (int k = 0; k < D3d9Input::kKeys; ++k)
            device->AddKey(kKeyNames[k]);
    }
    return device;
}

void Release(InputDevice *device)
{
    for (int a = 0; a < device->AxisCount(); ++a)
        device->SetAxis(a, 0.0f);
    for (int k = 0; k < device->KeyCount(); ++k)
        device->SetKey(k, false);
}

} // namespace

D3d9Input::D3d9Input()
  : D3d9Input(CreatePlatformPadSource())
{
    // The delegated constructor has already set this to false and looked for pads; the destructor
    // deletes the source if it is true.
    m_ownsource = true;
}

D3d9Input::D3d9Input(PadSource *source)
  : m_source(source), m_ownsource(false), m_sincerefresh(0.0f)
{
    FindPads();
    g_backends.Push(this);
    m_gamegroup = GAMEGROUP_BEFORE;
}

void D3d9Input::FindPads()
{
    // Pads that have gone silent are still in m_pads and count as known. A returning pad is
    // therefore picked up by TickGame and does not get a second entry.
    bool known[PadSource::kMaxPads] = {};
    for (Pad const &pad : m_pads)
        known[pad.m_user] = true;
    for (int i = 0; i < PadSource::kMaxPads; ++i)
    {
        PadState state;
        if (known[i] || !m_source->GetState(i, state))
            continue;
        // A new pad starts as answering with no silence, since GetState has just succeeded for it.
        m_pads.Push({i, SlotDevice(i), m_source->GetName(i), 0.0f, true});
        // Ticked in slot order.
        for (int j = m_pads.Count() - 1; j > 0 && m_pads[j - 1].m_user > m_pads[j].m_user; --j)
            std::swap(m_pads[j - 1], m_pads[j]);
    }
}

D3d9Input::~D3d9Input()
{
    for (int i = 0; i < g_backends.Count(); ++i)
        if (g_backends[i] == this)
        {
            g_backends.Remove(i);
            break;
        }
    // The devices stay for the controllers that still read them, and read
    // as a pad at rest from now on.
    for (Pad &pad : m_pads)
        Release(pad.m_device);
    m_pads.Clear();
    if (m_ownsource)
        delete m_source;
}

void D3d9Input::TickGame(float seconds)
{
    Entity::TickGame(seconds);

    m_sincerefresh += seconds;
    if (m_sincerefresh >= kRefreshSeconds)
    {
        // Set to zero, not reduced by the interval, so one long tick leads to a single refresh
        // instead of a run of them.
        m_sincerefresh = 0.0f;
        m_source->Refresh();
        FindPads();
    }

    for (Pad &pad : m_pads)
    {
        PadState s;
        if (m_source->GetState(pad.m_user, s))
        {
            // A different pad may have come back in this slot, so the name is read again after a
            // silence; ServesJoystick compares it.
            if (!pad.m_answering)
                pad.m_name = m_source->GetName(pad.m_user);
            pad.m_answering = true;
            pad.m_silent = 0.0f;
            Write(pad, s);
            continue;
        }
        pad.m_silent += seconds;
        // Clearing the flag makes the release happen once per silence. With ticks of 0.25 seconds
        // it comes on the fourth silent one; until then the device keeps what Write last put
        // there.
        if (pad.m_answering && pad.m_silent >= kReleaseSeconds)
        {
            pad.m_answering = false;
            Release(pad.m_device);
        }
    }
}

void D3d9Input::Write(Pad &pad, PadState const &s)
{
    InputDevice *d = pad.m_device;
    d->SetAxis(0, s.m_thumblx * kStickScale);
    // The source has up as positive and the device has down as positive, hence the sign: a stick
    // pushed fully down, -32768, reads 1.
    d->SetAxis(1, -s.m_thumbly * kStickScale);
    d->SetAxis(2, s.m_thumbrx * kStickScale);
    d->SetAxis(3, -s.m_thumbry * kStickScale);
    // Bits 10 and 11 have no key, so the numbers above them close up by two: bit 9 is key 9, bit
    // 12 is key 10 (A) and bit 15 is key 13 (Y).
    for (int b = 0; b < 16; ++b)
    {
        if (b == 10 || b == 11)
            continue;
        d->SetKey(b <= 9 ? b : b - 2, (s.m_buttons >> b) & 1);
    }
}

// Silent pads count too, as they stay in m_pads. A pad without a name is skipped, so a joystick
// with an empty name matches nothing.
bool D3d9Input::ServesJoystick(char const *name)
{
    for (D3d9Input *backend : g_backends)
        for (Pad const &pad : backend->m_pads)
            if (pad.m_name.Count() && !strcmp(pad.m_name.C(), name))
                return true;
    return false;
}

InputDevice *D3d9Input::FirstPad()
{
    InputDevice *first = nullptr;
    // Starts one past the highest slot, so the first answering pad is taken. If two backends serve
    // the same slot, the strict comparison keeps the one found first.
    int user = PadSource::kMaxPads;
    for (D3d9Input *backend : g_backends)
        for (Pad const &pad : backend->m_pads)
            if (pad.m_answering && pad.m_user < user)
            {
                first = pad.m_device;
                user = pad.m_user;
            }
    return first;
}

void D3d9Input::ForgetDevicesForTest()
{
    // A live backend holds these pointers in its pads and would go on writing through them.
    QUB_ASSERT(!g_backends.Count());
    for (InputDevice *&device : g_devices)
    {
        delete device;
        device = nullptr;
    }
}

char const *D3d9Input::KeyName(int key)
{
    // The table has exactly kKeys entries, and the number is used as an index directly.
    QUB_ASSERT(key >= 0 && key < kKeys);
    return kKeyNames[key];
}

} // namespace qub

// Reaches the kernel through these libc calls and no others (the e2e tests
// fake the pads with an LD_PRELOAD shim over exactly these):
//   the directory: opendir, readdir, closedir;
//   a node "<dir>/event<N>": open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
//     ioctl EVIOCGBIT(0, len), EVIOCGBIT(EV_KEY, len), EVIOCGBIT(EV_ABS, len),
//     EVIOCGNAME(len), EVIOCGID, EVIOCGPHYS(len), EVIOCGUNIQ(len),
//     EVIOCGABS(code), EVIOCGKEY(len); read (draining, non-blocking); close;
//   the watch: inotify_init1(IN_NONBLOCK | IN_CLOEXEC),
//     inotify_add_watch(fd, dir, mask), read, close.
// No syscall(), no stat on nodes.
#include "input/evdevpads.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace qub
{

namespace
{

constexpr int kAbsBytes = ABS_CNT / 8 + 1;
constexpr int kTypeBytes = EV_CNT / 8 + 1;
constexpr uint32_t kWatchMask = IN_CREATE | IN_ATTRIB | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM;

bool TestBit(uint8_t const *bits, int bytes, int n)
{
    return n >= 0 && n / 8 < bytes && (bits[n / 8] >> (n % 8)) & 1;
}

// Evdev codes to bits of the button word. xpad names the buttons after
// their labels, as XInput does: BTN_X (0x133) is the button labelled X and
// BTN_Y (0x134) the one labelled Y. The kernel's positional aliases for the
// same codes (BTN_NORTH == BTN_X, BTN_WEST == BTN_Y) would say the
// opposite; Xbox-style pads do not follow them.
struct ButtonMap
{
    int m_code;
    uint16_t m_bit;
};

ButtonMap const kButtons[] = {
    {BTN_DPAD_UP, PAD_DPAD_UP},
    {BTN_DPAD_DOWN, PAD_DPAD_DOWN},
    {BTN_DPAD_LEFT, PAD_DPAD_LEFT},
    {BTN_DPAD_RIGHT, PAD_DPAD_RIGHT},
    // xpad reports the d-pad of wireless pads as these four.
    {BTN_TRIGGER_HAPPY1, PAD_DPAD_LEFT},
    {BTN_TRIGGER_HAPPY2, PAD_DPAD_RIGHT},
    {BTN_TRIGGER_HAPPY3, PAD_DPAD_UP},
    {BTN_TRIGGER_HAPPY4, PAD_DPAD_DOWN},
    {BTN_START, PAD_START},
    {BTN_SELECT, PAD_BACK},
    {BTN_THUMBL, PAD_LEFT_THUMB},
    {BTN_THUMBR, PAD_RIGHT_THUMB},
    {BTN_TL, PAD_LEFT_SHOULDER},
    {BTN_TR, PAD_RIGHT_SHOULDER},
    {BTN_A, PAD_A},
    {BTN_B, PAD_B},
    {BTN_X, PAD_X},
    {BTN_Y, PAD_Y},
};

int const kAxisCodes[EvdevPads::AXES] = {ABS_X, ABS_Y, ABS_RX, ABS_RY,
                                         ABS_Z, ABS_RZ, ABS_HAT0X, ABS_HAT0Y};

// The number of a node named "event<digits>", else -1.
long EventNumber(char const *name)
{
    if (strncmp(name, "event", 5) || !name[5])
        return -1;
    long n = 0;
    for (char const *p = name + 5; *p; ++p)
    {
        if (*p < '0' || *p > '9' || n > 100000000)
            return -1;
        n = n * 10 + (*p - '0');
    }
    return n;
}

// A text the kernel may leave unterminated when it fills the buffer.
template <typename Get>
String ReadText(Get get)
{
    char text[256] = {};
    if (get(text, (int)sizeof(text) - 1) < 0)
        return String();
    return String(text);
}

class SystemCalls : public EvdevCalls
{
public:
    int Open(char const *path) override { return open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC); }
    int GetBits(int fd, int type, uint8_t *bits, int bytes) override
    {
        return ioctl(fd, EVIOCGBIT(type, bytes), bits);
    }
    int GetName(int fd, char *text, int bytes) override { return ioctl(fd, EVIOCGNAME(bytes), text); }
    int GetPhys(int fd, char *text, int bytes) override { return ioctl(fd, EVIOCGPHYS(bytes), text); }
    int GetUniq(int fd, char *text, int bytes) override { return ioctl(fd, EVIOCGUNIQ(bytes), text); }
    int GetId(int fd, input_id &id) override { return ioctl(fd, EVIOCGID, &id); }
    int GetAbs(int fd, int code, input_absinfo &info) override
    {
        return ioctl(fd, EVIOCGABS(code), &info);
    }
    int GetKeys(int fd, uint8_t *bits, int bytes) override
    {
        return ioctl(fd, EVIOCGKEY(bytes), bits);
    }
    ssize_t Read(int fd, void *buffer, size_t bytes) override { return read(fd, buffer, bytes); }
    void Close(int fd) override { close(fd); }
};

} // namespace

EvdevCalls &EvdevCalls::System()
{
    // Never destroyed, so that no order of static teardown can outlive it.
    static SystemCalls *calls = new SystemCalls;
    return *calls;
}

bool EvdevPads::Identity::operator==(Identity const &that) const
{
    return m_name == that.m_name && m_id.bustype == that.m_id.bustype
           && m_id.vendor == that.m_id.vendor && m_id.product == that.m_id.product
           && m_id.version == that.m_id.version && m_place == that.m_place;
}

EvdevPads::EvdevPads(char const *dir)
  : EvdevPads(dir, EvdevCalls::System())
{
}

EvdevPads::EvdevPads(char const *dir, EvdevCalls &calls)
  : m_calls(calls), m_dir(dir)
{
    // Watching before the first look, so that no node slips in between.
    m_inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    Watch();
    Scan();
}

EvdevPads::~EvdevPads()
{
    for (Slot &slot : m_slots)
        if (slot.m_state == SLOT_OPEN)
            m_calls.Close(slot.m_fd);
    if (m_inotify >= 0)
        close(m_inotify);
}

int EvdevPads::PadCount() const
{
    int n = 0;
    for (Slot const &slot : m_slots)
        n += slot.m_state == SLOT_OPEN;
    return n;
}

int EvdevPads::AxisCode(int axis) { return axis >= 0 && axis < AXES ? kAxisCodes[axis] : -1; }

void EvdevPads::Watch()
{
    if (m_inotify >= 0 && m_watch < 0)
        m_watch = inotify_add_watch(m_inotify, m_dir.C(), kWatchMask);
}

// True when the directory may have changed since the last look.
bool EvdevPads::ReadWatch()
{
    if (m_watch < 0)
    {
        // No watch (yet): look every time; once it holds, one last look
        // catches what came before it.
        Watch();
        return true;
    }
    bool changed = false;
    char buffer[4096];
    for (;;)
    {
        ssize_t n = read(m_inotify, buffer, sizeof(buffer));
        if (n <= 0)
            break;
        changed = true;
        for (ssize_t at = 0; at + (ssize_t)sizeof(inotify_event) <= n;)
        {
            // The header copied out: the name follows it in the buffer.
            inotify_event e;
            memcpy(&e, buffer + at, sizeof(e));
            char const *name = buffer + at + sizeof(inotify_event);
            at += (ssize_t)sizeof(inotify_event) + e.len;
            if (at > n)
                break;
            if (e.mask & IN_Q_OVERFLOW)
                m_seen.Clear();
            else if (e.mask & IN_IGNORED)
                m_watch = -1; // the directory went away
            else if (e.len)
                Forget(String(name, (int)strnlen(name, e.len)));
        }
    }
    return changed;
}

void EvdevPads::Forget(String const &node)
{
    for (int i = m_seen.Count() - 1; i >= 0; --i)
        if (m_seen[i].m_node == node)
            m_seen.Remove(i);
}

void EvdevPads::Refresh()
{
    bool changed = ReadWatch();
    if (changed || m_rescan)
        Scan();
}

void EvdevPads::Scan()
{
    m_rescan = false;

    // Pads unplugged before GetState noticed leave their slots first, so
    // that they can come back in this same look. Every pad answered this
    // call when it was found.
    for (Slot &slot : m_slots)
    {
        uint8_t types[kTypeBytes] = {};
        if (slot.m_state == SLOT_OPEN && m_calls.GetBits(slot.m_fd, 0, types, sizeof(types)) < 0)
            Unplug(slot);
    }

    Array<Node> nodes;
    if (DIR *d = opendir(m_dir.C()))
    {
        while (dirent *e = readdir(d))
        {
            long n = EventNumber(e->d_name);
            if (n >= 0)
                nodes.Push({String(e->d_name), n, e->d_ino});
        }
        closedir(d);
    }
    std::sort(nodes.begin(), nodes.end(),
              [](Node const &a, Node const &b) { return a.m_number < b.m_number; });

    // Nodes gone or replaced are forgotten.
    for (int i = m_seen.Count() - 1; i >= 0; --i)
    {
        bool here = false;
        for (Node const &node : nodes)
            here |= node.m_name == m_seen[i].m_node && node.m_inode == m_seen[i].m_inode;
        if (!here)
            m_seen.Remove(i);
    }

    for (Node const &node : nodes)
    {
        bool known = false;
        for (Slot const &slot : m_slots)
            known |= slot.m_state == SLOT_OPEN && slot.m_node == node.m_name;
        for (Seen const &seen : m_seen)
            known |= seen.m_node == node.m_name;
        if (known)
            continue;

        // A node that does not open (udev may not have given it its
        // permissions yet) is tried again on the next look.
        String path = m_dir + "/" + node.m_name;
        int fd = m_calls.Open(path.C());
        if (fd < 0)
            continue;
        Slot pad;
        if (!Probe(fd, pad))
        {
            m_calls.Close(fd);
            m_seen.Push({node.m_name, node.m_inode, false});
            continue;
        }

        // Its own slot again, else one never used, else the lowest whose
        // pad is away.
        Slot *slot = nullptr;
        for (Slot &s : m_slots)
            if (!slot && s.m_state == SLOT_GONE && s.m_identity == pad.m_identity)
                slot = &s;
        for (Slot &s : m_slots)
            if (!slot && s.m_state == SLOT_FREE)
                slot = &s;
        for (Slot &s : m_slots)
            if (!slot && s.m_state == SLOT_GONE)
                slot = &s;
        if (!slot)
        {
            m_calls.Close(fd);
            m_seen.Push({node.m_name, node.m_inode, true});
            continue;
        }
        slot->m_state = SLOT_OPEN;
        slot->m_fd = fd;
        slot->m_node = node.m_name;
        slot->m_identity = pad.m_identity;
        std::copy(pad.m_ranges, pad.m_ranges + AXES, slot->m_ranges);
        // m_last stays: the packet number goes on from where it was.
    }
}

bool EvdevPads::Probe(int fd, Slot &pad)
{
    // Bitmaps zeroed first: what the kernel does not fill reads as absent.
    uint8_t types[kTypeBytes] = {};
    uint8_t keybits[kKeyBytes] = {};
    uint8_t absbits[kAbsBytes] = {};
    if (m_calls.GetBits(fd, 0, types, sizeof(types)) < 0
        || m_calls.GetBits(fd, EV_KEY, keybits, sizeof(keybits)) < 0
        || m_calls.GetBits(fd, EV_ABS, absbits, sizeof(absbits)) < 0)
        return false;
    // A gamepad in the kernel's sense: the gamepad button block and a
    // stick. Touchpads and tablets have x and y axes too.
    if (!TestBit(types, kTypeBytes, EV_KEY) || !TestBit(types, kTypeBytes, EV_ABS)
        || !TestBit(keybits, kKeyBytes, BTN_GAMEPAD) || !TestBit(absbits, kAbsBytes, ABS_X)
        || !TestBit(absbits, kAbsBytes, ABS_Y))
        return false;

    Identity &id = pad.m_identity;
    id.m_name = ReadText([&](char *t, int n) { return m_calls.GetName(fd, t, n); });
    if (m_calls.GetId(fd, id.m_id) < 0)
        id.m_id = input_id{};
    id.m_place = ReadText([&](char *t, int n) { return m_calls.GetUniq(fd, t, n); });
    if (!id.m_place.Count())
        id.m_place = ReadText([&](char *t, int n) { return m_calls.GetPhys(fd, t, n); });

    for (int a = 0; a < AXES; ++a)
    {
        input_absinfo info{};
        Range &r = pad.m_ranges[a];
        r.m_present = TestBit(absbits, kAbsBytes, kAxisCodes[a])
                      && m_calls.GetAbs(fd, kAxisCodes[a], info) >= 0;
        r.m_min = r.m_present ? info.minimum : 0;
        r.m_max = r.m_present ? info.maximum : 0;
    }
    return true;
}

void EvdevPads::Unplug(Slot &slot)
{
    m_calls.Close(slot.m_fd);
    slot.m_fd = -1;
    slot.m_node = String();
    slot.m_state = SLOT_GONE;
    // A pad left without a slot may have one now.
    for (int i = m_seen.Count() - 1; i >= 0; --i)
        if (m_seen[i].m_pad)
            m_seen.Remove(i);
    m_rescan = true;
}

bool EvdevPads::GetState(int user, PadState &state)
{
    if (user < 0 || user >= kMaxPads)
        return false;
    Slot &pad = m_slots[user];
    if (pad.m_state != SLOT_OPEN)
        return false;

    // The current state straight from the kernel: no event stream to keep
    // in step, nothing lost when a tick is late.
    uint8_t keybits[kKeyBytes] = {};
    int values[AXES] = {};
    bool ok = m_calls.GetKeys(pad.m_fd, keybits, sizeof(keybits)) >= 0;
    for (int a = 0; a < AXES && ok; ++a)
        if (pad.m_ranges[a].m_present)
        {
            input_absinfo info{};
            ok = m_calls.GetAbs(pad.m_fd, kAxisCodes[a], info) >= 0;
            values[a] = info.value;
        }

    // Drop the queued events: only the polled state is used. A busy pad
    // fills its queue no faster than this empties it, but the loop is
    // bounded all the same.
    input_event events[64];
    for (int i = 0; i < 64 && ok; ++i)
    {
        ssize_t n = m_calls.Read(pad.m_fd, events, sizeof(events));
        if (n > 0)
            continue;
        if (n < 0 && errno == EINTR)
            continue;
        ok = n == 0 || errno == EAGAIN || errno == EWOULDBLOCK;
        break;
    }

    if (!ok)
    {
        // Unplugged (ENODEV), or failing: the slot waits for the pad, and
        // the next Refresh looks again (a pad that only failed still has
        // its node).
        Unplug(pad);
        return false;
    }

    PadState s = Translate(pad.m_ranges, values, keybits, kKeyBytes);
    s.m_packet = pad.m_last.m_packet;
    if (memcmp(&s, &pad.m_last, sizeof(s)))
        ++s.m_packet;
    pad.m_last = s;
    state = s;
    return true;
}

String EvdevPads::GetName(int user)
{
    if (user < 0 || user >= kMaxPads)
        return String();
    return m_slots[user].m_identity.m_name;
}

PadState EvdevPads::Translate(Range const ranges[AXES], int const values[AXES],
                              uint8_t const *keybits, int keybytes)
{
    auto value = [&](int a) { return ranges[a].m_present ? values[a] : 0; };
    auto ranged = [&](int a) { return ranges[a].m_present && ranges[a].m_min < ranges[a].m_max; };
    auto stick = [&](int a) {
        return ranged(a) ? StickCoordinate(values[a], ranges[a].m_min, ranges[a].m_max) : (int16_t)0;
    };
    // Up is positive; a stick without a range stays centred.
    auto ystick = [&](int a) { return ranged(a) ? FlipY(stick(a)) : (int16_t)0; };
    auto trigger = [&](int a, int button) {
        if (ranges[a].m_present)
            return TriggerValue(values[a], ranges[a].m_min, ranges[a].m_max);
        return TestBit(keybits, keybytes, button) ? (uint8_t)255 : (uint8_t)0;
    };

    PadState s{};
    s.m_buttons = ButtonWord(keybits, keybytes, value(HAT_X), value(HAT_Y));
    s.m_lefttrigger = trigger(TRIGGER_L, BTN_TL2);
    s.m_righttrigger = trigger(TRIGGER_R, BTN_TR2);
    s.m_thumblx = stick(STICK_LX);
    s.m_thumbly = ystick(STICK_LY);
    s.m_thumbrx = stick(STICK_RX);
    s.m_thumbry = ystick(STICK_RY);
    return s;
}

uint16_t EvdevPads::ButtonWord(uint8_t const *keybits, int keybytes, int hatx, int haty)
{
    uint16_t word = 0;
    for (ButtonMap const &b : kButtons)
        if (TestBit(keybits, keybytes, b.m_code))
            word |= b.m_bit;
    if (hatx < 0)
        word |= PAD_DPAD_LEFT;
    if (hatx > 0)
        word |= PAD_DPAD_RIGHT;
    if (haty < 0)
        word |= PAD_DPAD_UP;
    if (haty > 0)
        word |= PAD_DPAD_DOWN;
    return word;
}

int16_t EvdevPads::StickCoordinate(int value, int min, int max)
{
    if (max <= min)
        return 0;
    long long v = ((long long)value - min) * 65535 / ((long long)max - min) - 32768;
    return (int16_t)std::clamp(v, -32768LL, 32767LL);
}

uint8_t EvdevPads::TriggerValue(int value, int min, int max)
{
    if (max <= min)
        return 0;
    long long v = ((long long)value - min) * 255 / ((long long)max - min);
    return (uint8_t)std::clamp(v, 0LL, 255LL);
}

PadSource *CreatePlatformPadSource() { return new EvdevPads(); }

} // namespace qub

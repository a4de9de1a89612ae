#include "input/evdevpads.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace qub
{

namespace
{

constexpr int kKeyBytes = KEY_CNT / 8 + 1;
constexpr int kAbsBytes = ABS_CNT / 8 + 1;

bool TestBit(uint8_t const *bits, int bytes, int n)
{
    return n / 8 < bytes && (bits[n / 8] >> (n % 8)) & 1;
}

// Evdev codes to bits of the button word. xpad names the buttons after
// their labels (BTN_X is the button labelled X), as XInput does.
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

int const kAxisCodes[] = {ABS_X, ABS_Y, ABS_RX, ABS_RY, ABS_HAT0X, ABS_HAT0Y};

int EventNumber(char const *name)
{
    if (strncmp(name, "event", 5) || !name[5])
        return -1;
    for (char const *p = name + 5; *p; ++p)
        if (*p < '0' || *p > '9')
            return -1;
    return atoi(name + 5);
}

} // namespace

EvdevPads::EvdevPads(char const *dir)
{
    Array<int> numbers;
    if (DIR *d = opendir(dir))
    {
        while (dirent *e = readdir(d))
        {
            int n = EventNumber(e->d_name);
            if (n >= 0)
                numbers.Push(n);
        }
        closedir(d);
    }
    std::sort(numbers.begin(), numbers.end());

    for (int n : numbers)
    {
        if (m_pads.Count() == kMaxPads)
            break;
        String path = String::Printf("%s/event%d", dir, n);
        int fd = open(path.C(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        Pad pad{};
        pad.m_fd = fd;
        if (Probe(fd, pad))
            m_pads.Push(pad);
        else
            close(fd);
    }
}

EvdevPads::~EvdevPads()
{
    for (Pad &pad : m_pads)
        if (pad.m_fd >= 0)
            close(pad.m_fd);
}

bool EvdevPads::Probe(int fd, Pad &pad)
{
    uint8_t keybits[kKeyBytes] = {};
    uint8_t absbits[kAbsBytes] = {};
    if (ioctl(fd, EVIOCGBIT(EV_KEY, sizeof(keybits)), keybits) < 0
        || ioctl(fd, EVIOCGBIT(EV_ABS, sizeof(absbits)), absbits) < 0)
        return false;
    // A gamepad in the kernel's sense: the gamepad button block and a stick.
    if (!TestBit(keybits, kKeyBytes, BTN_GAMEPAD) || !TestBit(absbits, kAbsBytes, ABS_X)
        || !TestBit(absbits, kAbsBytes, ABS_Y))
        return false;

    char name[256] = {};
    if (ioctl(fd, EVIOCGNAME(sizeof(name) - 1), name) < 0)
        name[0] = '\0';
    pad.m_name = name;

    for (int a = 0; a < AXES; ++a)
    {
        input_absinfo info{};
        Range &r = pad.m_ranges[a];
        r.m_present = TestBit(absbits, kAbsBytes, kAxisCodes[a])
                      && ioctl(fd, EVIOCGABS(kAxisCodes[a]), &info) >= 0;
        r.m_min = info.minimum;
        r.m_max = info.maximum;
    }
    return true;
}

bool EvdevPads::GetState(int user, PadState &state)
{
    if (user < 0 || user >= m_pads.Count())
        return false;
    Pad &pad = m_pads[user];
    if (pad.m_fd < 0)
        return false;

    // The current state straight from the kernel: no event stream to keep
    // in step, nothing lost when a tick is late.
    uint8_t keybits[kKeyBytes] = {};
    int values[AXES] = {};
    bool ok = ioctl(pad.m_fd, EVIOCGKEY(sizeof(keybits)), keybits) >= 0;
    for (int a = 0; a < AXES && ok; ++a)
        if (pad.m_ranges[a].m_present)
        {
            input_absinfo info{};
            ok = ioctl(pad.m_fd, EVIOCGABS(kAxisCodes[a]), &info) >= 0;
            values[a] = info.value;
        }
    if (!ok)
    {
        // Unplugged: the node is gone for good (a pad plugged back in gets
        // a new one).
        close(pad.m_fd);
        pad.m_fd = -1;
        return false;
    }

    // Drop the queued events: only the polled state is used.
    input_event events[64];
    while (read(pad.m_fd, events, sizeof(events)) > 0)
    {
    }

    Range const *r = pad.m_ranges;
    auto stick = [&](int a) {
        return r[a].m_present ? StickCoordinate(values[a], r[a].m_min, r[a].m_max) : (int16_t)0;
    };
    PadState s = pad.m_last;
    s.m_buttons = ButtonWord(keybits, kKeyBytes, values[HAT_X], values[HAT_Y]);
    s.m_lefttrigger = s.m_righttrigger = 0;
    s.m_thumblx = stick(STICK_LX);
    s.m_thumbly = FlipY(stick(STICK_LY));
    s.m_thumbrx = stick(STICK_RX);
    s.m_thumbry = FlipY(stick(STICK_RY));
    if (memcmp(&s, &pad.m_last, sizeof(s)))
        ++s.m_packet;
    pad.m_last = s;
    state = s;
    return true;
}

String EvdevPads::GetName(int user)
{
    if (user < 0 || user >= m_pads.Count())
        return String();
    return m_pads[user].m_name;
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

PadSource *CreatePlatformPadSource() { return new EvdevPads(); }

} // namespace qub

// The evdev pad source: the mapping from what the kernel reports to
// PadState, probing and reading through fake calls, and pads plugged in and
// out of a real directory that stands for /dev/input (its files are the
// nodes; the fake calls decide what each one is).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "input/d3d9input.h"
#include "input/evdevpads.h"
#include "logcapture.h"
#include "ticker.h"

using namespace qub;
using qub::test::LogCapture;

namespace
{

// ---------------------------------------------------------------- fakes

struct FakeDevice
{
    // Plain code numbers, which Fill turns into the bitmaps a caller sees: types {EV_SYN, EV_KEY,
    // EV_ABS} are 0, 1 and 3, so byte 0 reads 0x0b. Taking a code out of m_axes is enough to make
    // an axis absent, even if m_abs still has an entry for it.
    std::set<int> m_types, m_keys, m_axes; // what it has
    std::map<int, input_absinfo> m_abs;    // ranges and current values
    // Looked up afresh by each GetKeys, so a test changes it between two GetState calls. It is not
    // checked against m_keys: tests hold BTN_TL2 on an Xpad that does not list that button.
    std::set<int> m_down;                  // keys held now
    std::string m_name, m_phys, m_uniq;
    input_id m_id{};

    int m_openerrno = 0;      // open fails with this
    // Set on the shared device object, so descriptors opened earlier see it as well as later
    // opens. In Open it takes precedence over m_openerrno.
    bool m_gone = false;      // unplugged: every call on it fails with ENODEV
    // -1 means no limit. 0 is a call that succeeds and delivers nothing, which is a different case
    // from a call listed in m_failing.
    int m_bitbytes = -1;      // bitmaps filled to at most this many bytes
    bool m_unterminated = false; // the name fills the buffer, no terminator
    // Calls that fail with EIO: "bits0", "bitskey", "bitsabs", "name",
    // "phys", "uniq", "id", "abs", "absprobe" (only before the first
    // EVIOCGKEY), "keys", "read".
    std::set<std::string> m_failing;
    int m_queued = 0; // events waiting to be read

    // Counts refused opens too, so it shows whether a Refresh tried the node again at all.
    int m_opens = 0;
    // Counts what passes through Call, failures included, but neither Open nor Close. An unchanged
    // count proves that the device was not asked.
    int m_calls = 0;
    // Cleared by Open and set by a GetKeys that succeeds. It separates the axis queries made while
    // probing from those made while reading, which is what "absprobe" relies on.
    bool m_keysread = false;

    // Changes the value and keeps the range. The axis should have been set up with Axis first;
    // otherwise the new entry has the empty range 0..0.
    void Set(int code, int value) { m_abs[code].value = value; }
    void Axis(int code, int min, int max, int value = 0)
    {
        // The event type goes in along with the axis, because a device whose types lack EV_ABS is
        // not taken for a pad whatever axes it lists. Calling Axis again for the same code
        // replaces range and value, as BadRangesAndValuesStayInBounds does.
        m_types.insert(EV_ABS);
        m_axes.insert(code);
        input_absinfo info{};
        info.minimum = min;
        info.maximum = max;
        info.value = value;
        m_abs[code] = info;
    }
};

// Name, uniq, phys and id are what the replug tests vary to make a pad the same one or another
// one. Two Xpads with the default arguments look identical, so tests that have several pads
// plugged in at once give each its own uniq or phys.
FakeDevice Xpad(std::string const &name = "Microsoft X-Box 360 pad", std::string const &uniq = "",
                std::string const &phys = "usb-0000:00:14.0-1/input0")
{
    FakeDevice d;
    d.m_types = {EV_SYN, EV_KEY, EV_ABS, EV_FF};
    // BTN_TL2 and BTN_TR2 are left out because the triggers of this pad are the axes ABS_Z and
    // ABS_RZ.
    d.m_keys = {BTN_A, BTN_B, BTN_X, BTN_Y, BTN_TL, BTN_TR, BTN_SELECT, BTN_START, BTN_MODE,
                BTN_THUMBL, BTN_THUMBR};
    for (int code : {ABS_X, ABS_Y, ABS_RX, ABS_RY})
        d.Axis(code, -32768, 32767);
    d.Axis(ABS_Z, 0, 255);
    d.Axis(ABS_RZ, 0, 255);
    d.Axis(ABS_HAT0X, -1, 1);
    d.Axis(ABS_HAT0Y, -1, 1);
    d.m_name = name;
    d.m_phys = phys;
    d.m_uniq = uniq;
    d.m_id = input_id{BUS_USB, 0x045e, 0x028e, 0x0114};
    return d;
}

// Has keys, ABS_X and ABS_Y just as a pad has, so those alone must not be enough to qualify. None
// of its keys is BTN_A or another gamepad button.
FakeDevice Touchpad()
{
    FakeDevice d;
    d.m_types = {EV_SYN, EV_KEY, EV_ABS};
    d.m_keys = {BTN_LEFT, BTN_TOUCH, BTN_TOOL_FINGER, BTN_TOOL_DOUBLETAP, BTN_TOOL_TRIPLETAP};
    d.Axis(ABS_X, 0, 1216);
    d.Axis(ABS_Y, 0, 680);
    d.Axis(ABS_MT_POSITION_X, 0, 1216);
    d.Axis(ABS_MT_POSITION_Y, 0, 680);
    d.m_name = "SynPS/2 Synaptics TouchPad";
    d.m_phys = "isa0060/serio1/input0";
    d.m_id = input_id{BUS_I8042, 0x0002, 0x0007, 0x01b1};
    return d;
}

FakeDevice Tablet()
{
    FakeDevice d;
    d.m_types = {EV_SYN, EV_KEY, EV_ABS};
    d.m_keys = {BTN_TOOL_PEN, BTN_TOOL_RUBBER, BTN_STYLUS, BTN_STYLUS2, BTN_TOUCH};
    d.Axis(ABS_X, 0, 21600);
    d.Axis(ABS_Y, 0, 13500);
    d.Axis(ABS_PRESSURE, 0, 2047);
    d.m_name = "Wacom Intuos S Pen";
    d.m_phys = "usb-0000:00:14.0-2/input0";
    d.m_id = input_id{BUS_USB, 0x056a, 0x0374, 0x0110};
    return d;
}

// The closest miss among the non-pads: a real stick with X, Y and buttons, but its buttons are the
// joystick codes from BTN_TRIGGER (0x120) up, below BTN_A (0x130).
FakeDevice FlightStick()
{
    FakeDevice d;
    d.m_types = {EV_SYN, EV_KEY, EV_ABS};
    d.m_keys = {BTN_TRIGGER, BTN_THUMB, BTN_THUMB2, BTN_TOP};
    d.Axis(ABS_X, 0, 1023);
    d.Axis(ABS_Y, 0, 1023);
    d.Axis(ABS_THROTTLE, 0, 255);
    d.m_name = "Logitech Extreme 3D";
    d.m_id = input_id{BUS_USB, 0x046d, 0xc215, 0x0110};
    return d;
}

// Has no axes at all. Besides being a non-pad, it serves many tests as the unrelated node whose
// arrival changes the directory.
FakeDevice Keyboard()
{
    FakeDevice d;
    d.m_types = {EV_SYN, EV_KEY, EV_MSC, EV_LED, EV_REP};
    for (int k = KEY_ESC; k <= KEY_SPACE; ++k)
        d.m_keys.insert(k);
    d.m_name = "AT Translated Set 2 keyboard";
    return d;
}

// Answers for the paths it was told about, as the kernel would.
class FakeCalls : public EvdevCalls
{
public:
    // Shared with m_fds, so a path can be erased while a descriptor still refers to its device.
    // That is the state of a node that was unplugged while open.
    std::map<std::string, std::shared_ptr<FakeDevice>> m_paths;

    int Open(char const *path) override
    {
        auto it = m_paths.find(path);
        if (it == m_paths.end())
        {
            m_unknown.push_back(path);
            errno = ENOENT;
            return -1;
        }
        FakeDevice &d = *it->second;
        // Counted before the refusal below, so that failed attempts show up in m_opens.
        ++d.m_opens;
        if (d.m_openerrno || d.m_gone)
        {
            errno = d.m_gone ? ENODEV : d.m_openerrno;
            return -1;
        }
        // A new open starts a new probe, so "absprobe" fails again until the next GetKeys.
        d.m_keysread = false;
        // Descriptor numbers are not reused. A call on a closed one therefore finds nothing in
        // m_fds and fails the test, instead of reaching a device that was opened later.
        int fd = m_next++;
        m_fds[fd] = it->second;
        return fd;
    }
    int GetBits(int fd, int type, uint8_t *bits, int bytes) override
    {
        // Type 0 asks for the set of event types, as the kernel's EVIOCGBIT does. Anything that is
        // neither 0 nor EV_KEY is answered with the axes.
        FakeDevice *d = Call(fd, type == 0 ? "bits0" : type == EV_KEY ? "bitskey" : "bitsabs");
        if (!d)
        {
            memset(bits, 0xff, (size_t)bytes); // a failed call's buffer is no answer
            return -1;
        }
        std::set<int> const &set = type == 0 ? d->m_types : type == EV_KEY ? d->m_keys : d->m_axes;
        return Fill(*d, set, bits, bytes);
    }
    int GetName(int fd, char *text, int bytes) override
    {
        FakeDevice *d = Call(fd, "name");
        // A failed call leaves text without a terminator in the buffer, so a caller that ignores
        // the result would end up with a name of Js. GarbageReadsAreSurvived expects an empty name
        // instead.
        if (!d)
            memset(text, 'J', (size_t)bytes);
        if (d && d->m_unterminated)
        {
            // Reports success with the whole buffer filled, so the caller has to end the string
            // itself. The test expects 255 Ns to remain.
            memset(text, 'N', (size_t)bytes);
            return bytes;
        }
        return d ? Text(d->m_name, text, bytes) : -1;
    }
    int GetPhys(int fd, char *text, int bytes) override
    {
        FakeDevice *d = Call(fd, "phys");
        return d ? Text(d->m_phys, text, bytes) : -1;
    }
    int GetUniq(int fd, char *text, int bytes) override
    {
        FakeDevice *d = Call(fd, "uniq");
        return d ? Text(d->m_uniq, text, bytes) : -1;
    }
    int GetId(int fd, input_id &id) override
    {
        FakeDevice *d = Call(fd, "id");
        if (!d)
            return -1;
        id = d->m_id;
        return 0;
    }
    int GetAbs(int fd, int code, input_absinfo &info) override
    {
        FakeDevice *d = Call(fd, "abs");
        // "abs" breaks probing and reading alike, while "absprobe" stops failing once the keys
        // have been read. That gives a pad whose ranges are unknown but whose later axis reads
        // would succeed.
        if (d && !d->m_keysread && d->m_failing.count("absprobe"))
        {
            errno = EIO;
            return -1;
        }
        if (!d)
            return -1;
        // A real device refuses axes it does not have, so asking for one shows up as an error
        // rather than as a zero value.
        if (!d->m_axes.count(code))
        {
            errno = EINVAL;
            return -1;
        }
        info = d->m_abs[code];
        return 0;
    }
    int GetKeys(int fd, uint8_t *bits, int bytes) override
    {
        FakeDevice *d = Call(fd, "keys");
        if (!d)
            return -1;
        // Reached after a successful call only: with "keys" in m_failing the device stays in its
        // probing phase.
        d->m_keysread = true;
        return Fill(*d, d->m_down, bits, bytes);
    }
    ssize_t Read(int fd, void *buffer, size_t bytes) override
    {
        FakeDevice *d = Call(fd, "read");
        if (!d)
            return -1;
        size_t fit = bytes / sizeof(input_event);
        // An empty queue answers like a non-blocking descriptor, which lets a caller read until
        // EAGAIN. With 24-byte events and room for 64 of them, 500 queued events take eight reads,
        // seven of 64 and one of 52, before EAGAIN ends the loop.
        if (!d->m_queued || !fit)
        {
            errno = EAGAIN;
            return -1;
        }
        int n = std::min(d->m_queued, (int)fit);
        d->m_queued -= n;
        // The events carry no codes or values. Since the tests still expect the full state, it has
        // to come from GetKeys and GetAbs and not from the event stream.
        memset(buffer, 0, (size_t)n * sizeof(input_event));
        return (ssize_t)((size_t)n * sizeof(input_event));
    }
    void Close(int fd) override
    {
        // erase returns 0 for a descriptor that is not in the map, so closing twice fails the
        // test.
        if (!m_fds.erase(fd))
            ADD_FAILURE() << "close of fd " << fd << ", not open";
    }

    int OpenCount() const { return (int)m_fds.size(); }
    std::vector<std::string> m_unknown; // paths opened that the fake did not know

private:
    // The gate for every query and read: it finds the device behind fd, counts the call and
    // applies the failures asked for. A null result means that errno is set and the caller should
    // return -1. A descriptor that is not open is a mistake of the code under test, so it also
    // fails the test, unlike a device that merely reports an error.
    FakeDevice *Call(int fd, char const *call)
    {
        auto it = m_fds.find(fd);
        if (it == m_fds.end())
        {
            ADD_FAILURE() << call << " on fd " << fd << ", not open";
            errno = EBADF;
            return nullptr;
        }
        FakeDevice *d = it->second.get();
        ++d->m_calls;
        if (d->m_gone || d->m_failing.count(call))
        {
            // An unplugged device gives ENODEV whatever else is listed in m_failing; the listed
            // calls give EIO.
            errno = d->m_gone ? ENODEV : EIO;
            return nullptr;
        }
        return d;
    }
    // Writes one bit per code, drops the codes beyond n and leaves the buffer after n alone, so
    // the caller must honour the returned length. BTN_A is 0x130 = 304, which is bit 0 of byte 38:
    // a bitmap of 39 bytes still holds it and one of 38 does not.
    static int Fill(FakeDevice const &d, std::set<int> const &set, uint8_t *bits, int bytes)
    {
        int n = d.m_bitbytes >= 0 ? std::min(bytes, d.m_bitbytes) : bytes;
        memset(bits, 0, (size_t)n);
        for (int code : set)
            if (code / 8 < n)
                bits[code / 8] |= (uint8_t)(1 << (code % 8));
        return n;
    }
    static int Text(std::string const &s, char *text, int bytes)
    {
        // The length counts the terminator, so an empty string returns 1. When the buffer is too
        // small the text is cut and has no terminator.
        int n = std::min((int)s.size() + 1, bytes);
        memcpy(text, s.c_str(), (size_t)n);
        return n;
    }

    std::map<int, std::shared_ptr<FakeDevice>> m_fds;
    int m_next = 100;
};

// A temporary directory of nodes and the fake calls behind them.
class EvdevPadsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the Xs, so this must be a writable array and not a
        // pointer to a literal.
        char dir[] = "/tmp/qub-evdev-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_dir = dir;
    }

    void TearDown() override
    {
        // Destroying the pads closes their nodes through m_calls, so it has to come before the
        // count of open descriptors. m_pads is also the last member, hence it is destroyed before
        // m_calls if it is still set.
        m_pads.reset();
        EXPECT_EQ(m_calls.OpenCount(), 0) << "nodes left open";
        std::filesystem::remove_all(m_dir);
        // Holds for every test of this fixture: neither refused nodes nor failing reads nor
        // unplugged pads may write to the log.
        EXPECT_TRUE(m_log.Lines().empty()) << m_log.Text();
    }

    std::string Path(std::string const &node) const { return m_dir + "/" + node; }

    // The node appears, answering as `device`.
    FakeDevice &Plug(std::string const &node, FakeDevice const &device)
    {
        // The device is copied, so later changes to the caller's object have no effect. Tests
        // change the plugged one through the returned reference or Device(), and must not use that
        // reference once Unplug may have dropped the last owner.
        auto d = std::make_shared<FakeDevice>(device);
        // The map entry supplies the answers and the real file below makes the directory change.
        // Both go by the same path.
        m_calls.m_paths[Path(node)] = d;
        if (FILE *f = fopen(Path(node).c_str(), "w"))
            fclose(f);
        else
            ADD_FAILURE() << "cannot create " << Path(node);
        return *d;
    }

    // The device goes: its open node answers ENODEV, then the node goes.
    void Unplug(std::string const &node)
    {
        auto it = m_calls.m_paths.find(Path(node));
        ASSERT_NE(it, m_calls.m_paths.end()) << node;
        // Must be set before the entry is erased: an open descriptor keeps the device object alive
        // through m_fds and has to see ENODEV from now on.
        it->second->m_gone = true;
        m_calls.m_paths.erase(it);
        unlink(Path(node).c_str());
    }

    // What udev does when it gives a node its permissions.
    void Touch(std::string const &node) { chmod(Path(node).c_str(), 0660); }

    FakeDevice &Device(std::string const &node) { return *m_calls.m_paths.at(Path(node)); }

    // The constructor already looks at the directory, so nodes plugged before Start answer at
    // once. A second Start would build the new object before the old one is destroyed, which is
    // why the loops over cases reset m_pads first.
    EvdevPads &Start(std::string const &sub = "")
    {
        m_pads = std::make_unique<EvdevPads>((m_dir + sub).c_str(), m_calls);
        return *m_pads;
    }

    // The slots that answer, as one text: "0:name 2:other".
    std::string Answering()
    {
        // Asks each slot with GetState, so it is more than a query: it drains queued events, and a
        // pad whose read fails is closed by it.
        std::string s;
        for (int i = 0; i < PadSource::kMaxPads; ++i)
        {
            PadState state{};
            if (m_pads->GetState(i, state))
                s += (s.empty() ? "" : " ") + std::to_string(i) + ":" + m_pads->GetName(i).C();
        }
        return s;
    }

    std::string m_dir;
    LogCapture m_log;
    FakeCalls m_calls;
    std::unique_ptr<EvdevPads> m_pads;
};

// Words are compared as hex text so that a failure prints the button bits readably. Six characters
// and the terminator fit the buffer.
std::string Bits(uint16_t word)
{
    char text[8];
    snprintf(text, sizeof(text), "0x%04x", word);
    return text;
}

} // namespace

// ------------------------------------------------------------ mapping

TEST(EvdevMappingTest, ButtonCodesToButtonWord)
{
    struct Row
    {
        int code;
        uint16_t bit;
    };
    // One code is held at a time. Codes with the expected word 0 must be ignored; the trigger
    // buttons BTN_TL2 and BTN_TR2 are among them because they turn into trigger values in
    // Translate, not into button bits.
    Row const rows[] = {
        {BTN_A, PAD_A}, {BTN_B, PAD_B}, {BTN_X, PAD_X}, {BTN_Y, PAD_Y},
        {BTN_TL, PAD_LEFT_SHOULDER}, {BTN_TR, PAD_RIGHT_SHOULDER},
        {BTN_SELECT, PAD_BACK}, {BTN_START, PAD_START},
        {BTN_THUMBL, PAD_LEFT_THUMB}, {BTN_THUMBR, PAD_RIGHT_THUMB},
        {BTN_DPAD_UP, PAD_DPAD_UP}, {BTN_DPAD_DOWN, PAD_DPAD_DOWN},
        {BTN_DPAD_LEFT, PAD_DPAD_LEFT}, {BTN_DPAD_RIGHT, PAD_DPAD_RIGHT},
        {BTN_TRIGGER_HAPPY1, PAD_DPAD_LEFT}, {BTN_TRIGGER_HAPPY2, PAD_DPAD_RIGHT},
        {BTN_TRIGGER_HAPPY3, PAD_DPAD_UP}, {BTN_TRIGGER_HAPPY4, PAD_DPAD_DOWN},
        // The kernel's positional names share codes with X and Y; the
        // codes mean what xpad sends, the label.
        {0x133, PAD_X}, {0x134, PAD_Y},
        {BTN_MODE, 0}, {BTN_TL2, 0}, {BTN_TR2, 0}, {BTN_C, 0}, {BTN_Z, 0}, {KEY_A, 0},
        {BTN_TRIGGER_HAPPY5, 0}, {BTN_TOUCH, 0},
    };
    static_assert(BTN_NORTH == 0x133 && BTN_X == 0x133 && BTN_WEST == 0x134 && BTN_Y == 0x134);
    for (Row const &r : rows)
    {
        uint8_t bits[EvdevPads::kKeyBytes] = {};
        // The kernel's bitmap layout: BTN_TRIGGER_HAPPY1 is 0x2c0 = 704, so it is bit 0 of byte
        // 88, and the buffer must reach at least that far.
        bits[r.code / 8] |= (uint8_t)(1 << (r.code % 8));
        EXPECT_EQ(Bits(EvdevPads::ButtonWord(bits, sizeof(bits), 0, 0)), Bits(r.bit))
            << "code 0x" << std::hex << r.code;
    }

    uint8_t none[EvdevPads::kKeyBytes] = {};
    // The last two arguments are the hat's x and y. Negative x is left and negative y is up.
    EXPECT_EQ(EvdevPads::ButtonWord(none, sizeof(none), -1, -1), PAD_DPAD_LEFT | PAD_DPAD_UP);
    EXPECT_EQ(EvdevPads::ButtonWord(none, sizeof(none), 1, 1), PAD_DPAD_RIGHT | PAD_DPAD_DOWN);
    EXPECT_EQ(EvdevPads::ButtonWord(none, sizeof(none), 0, 0), 0);
    // A short bitmap reads as released beyond its end.
    uint8_t shortbits[4] = {0xff, 0xff, 0xff, 0xff};
    // The 32 set bits are codes 0 to 31, none of them a pad button. BTN_A would be in byte 38, far
    // beyond the length passed.
    EXPECT_EQ(EvdevPads::ButtonWord(shortbits, sizeof(shortbits), 0, 0), 0);
}

TEST(EvdevMappingTest, SticksToXInputCoordinates)
{
    struct Row
    {
        int value, min, max;
        int16_t expected;
    };
    // The range is stretched to the 65536 values of an int16: with 0..255 a step is 65535 / 255 =
    // 257, so 128 gives 128 * 257 - 32768 = 128. The row with the full int range has a span of
    // 4294967295, which does not fit an int, so the scaling needs wider arithmetic. Without a
    // range the result is the centre, 0.
    Row const rows[] = {
        {-32768, -32768, 32767, -32768}, {32767, -32768, 32767, 32767}, {0, -32768, 32767, 0},
        {1234, -32768, 32767, 1234},
        {0, 0, 255, -32768}, {255, 0, 255, 32767}, {128, 0, 255, 128},
        {-512, -512, 511, -32768}, {511, -512, 511, 32767},
        {-600, -512, 511, -32768}, {900, -512, 511, 32767}, // out of range: clamped
        {2147483647, -2147483647 - 1, 2147483647, 32767},
        {5, 3, 3, 0}, {5, 10, -10, 0}, // no range
    };
    for (Row const &r : rows)
        EXPECT_EQ(EvdevPads::StickCoordinate(r.value, r.min, r.max), r.expected)
            << r.value << " in " << r.min << ".." << r.max;

    // Linux y grows downwards; xpad reports ~y, which FlipY undoes exactly.
    EXPECT_EQ(EvdevPads::FlipY(-32768), 32767);
    // The flip is ~y, that is -1 - y, and not -y: negating -32768 would give 32768, which an int16
    // cannot hold. The price is that a stick at rest reads -1.
    EXPECT_EQ(EvdevPads::FlipY(32767), -32768);
    EXPECT_EQ(EvdevPads::FlipY(-1), 0);
    EXPECT_EQ(EvdevPads::FlipY(100), -101);
}

TEST(EvdevMappingTest, TriggersToBytes)
{
    struct Row
    {
        int value, min, max;
        int expected;
    };
    // The result is (value - min) * 255 / (max - min), rounded down: 512 in 0..1023 gives 127.6
    // and so 127, and 0 in -100..100 gives 127.5 and also 127. Without a range the trigger reads
    // as released.
    Row const rows[] = {
        {0, 0, 255, 0}, {255, 0, 255, 255}, {128, 0, 255, 128},       // xpad, Xbox 360
        {0, 0, 1023, 0}, {1023, 0, 1023, 255}, {512, 0, 1023, 127},   // xpad, Xbox One
        {-100, -100, 100, 0}, {0, -100, 100, 127}, {100, -100, 100, 255},
        {300, 0, 255, 255}, {-5, 0, 255, 0}, // out of range: clamped
        {7, 9, 9, 0}, {7, 255, 0, 0},        // no range
    };
    for (Row const &r : rows)
        EXPECT_EQ(EvdevPads::TriggerValue(r.value, r.min, r.max), r.expected)
            << r.value << " in " << r.min << ".." << r.max;
}

TEST(EvdevMappingTest, AxisCodesAreXpads)
{
    EXPECT_EQ(EvdevPads::AxisCode(EvdevPads::STICK_LX), ABS_X);
    EXPECT_EQ(EvdevPads::AxisCode(EvdevPads::STICK_LY), ABS_Y);
    EXPECT_EQ(EvdevPads::AxisCode(EvdevPads::STICK_RX), ABS_RX);
    EXPECT_EQ(EvdevPads::AxisCode(EvdevPads::STICK_RY), ABS_RY);
    EXPECT_EQ(EvdevPads::AxisCode(EvdevPads::TRIGGER_L), ABS_Z);
    EXPECT_EQ(EvdevPads::AxisCode(EvdevPads::TRIGGER_R), ABS_RZ);
    EXPECT_EQ(EvdevPads::AxisCode(EvdevPads::HAT_X), ABS_HAT0X);
    EXPECT_EQ(EvdevPads::AxisCode(EvdevPads::HAT_Y), ABS_HAT0Y);
    // AXES is the number of axes, one past the last index, and has no kernel code.
    EXPECT_EQ(EvdevPads::AxisCode(EvdevPads::AXES), -1);
}

// Whole readings to whole states.
TEST(EvdevMappingTest, ReadingsToStates)
{
    // The value comes last here, after the range, unlike in the rows of the two tests above.
    struct AxisValue
    {
        int axis, min, max, value;
    };
    struct Case
    {
        char const *what;
        std::vector<AxisValue> axes;
        std::vector<int> keys;
        uint16_t buttons;
        // Expected triggers, left then right, followed by the left and the right stick, x before
        // y. The y values are after the flip.
        int lt, rt, lx, ly, rx, ry;
    };
    using P = EvdevPads;
    int const lo = -32768, hi = 32767;
    std::vector<AxisValue> const xpad = {
        {P::STICK_LX, lo, hi, 0}, {P::STICK_LY, lo, hi, 0}, {P::STICK_RX, lo, hi, 0},
        {P::STICK_RY, lo, hi, 0}, {P::TRIGGER_L, 0, 255, 0}, {P::TRIGGER_R, 0, 255, 0},
        {P::HAT_X, -1, 1, 0}, {P::HAT_Y, -1, 1, 0}};
    // Returns a copy of the resting pad with the given axes replaced. An axis that is not in the
    // base list would be dropped without notice, but xpad has all eight.
    auto with = [&](std::vector<AxisValue> changes) {
        std::vector<AxisValue> axes = xpad;
        for (AxisValue const &c : changes)
            for (AxisValue &a : axes)
                if (a.axis == c.axis)
                    a = c;
        return axes;
    };

    // Two things are easy to misread here. A y axis that is absent or has no range expects 0 and
    // not -1, so the flip must not be applied to it. In "everything", y values of -1000 and 2000
    // come out as 999 and -2001 through ~y, while the x values stay as they are.
    Case const cases[] = {
        // Linux 0 is XInput -1 on y: xpad sends ~y, which flips back exactly.
        {"xpad at rest", xpad, {}, 0, 0, 0, 0, -1, 0, -1},
        {"left stick up", with({{P::STICK_LY, lo, hi, lo}}), {}, 0, 0, 0, 0, hi, 0, -1},
        {"left stick down", with({{P::STICK_LY, lo, hi, hi}}), {}, 0, 0, 0, 0, lo, 0, -1},
        {"right stick up", with({{P::STICK_RY, lo, hi, lo}}), {}, 0, 0, 0, 0, -1, 0, hi},
        {"right stick down", with({{P::STICK_RY, lo, hi, hi}}), {}, 0, 0, 0, 0, -1, 0, lo},
        {"x is not flipped", with({{P::STICK_LX, lo, hi, lo}, {P::STICK_RX, lo, hi, hi}}), {},
         0, 0, 0, lo, -1, hi, -1},
        {"0..255 sticks, up left and down right",
         {{P::STICK_LX, 0, 255, 0}, {P::STICK_LY, 0, 255, 0}, {P::STICK_RX, 0, 255, 255},
          {P::STICK_RY, 0, 255, 255}},
         {}, 0, 0, 0, lo, hi, hi, lo},
        {"-512..511 sticks, down right and up left",
         {{P::STICK_LX, -512, 511, 511}, {P::STICK_LY, -512, 511, 511},
          {P::STICK_RX, -512, 511, -512}, {P::STICK_RY, -512, 511, -512}},
         {}, 0, 0, 0, hi, lo, lo, hi},
        {"sticks beyond their ranges",
         {{P::STICK_LX, -512, 511, 4000}, {P::STICK_LY, -512, 511, -4000},
          {P::STICK_RX, 0, 255, -1}, {P::STICK_RY, 0, 255, 256}},
         {}, 0, 0, 0, hi, hi, lo, lo},
        {"sticks without ranges (min > max, min == max)",
         {{P::STICK_LX, 100, -100, 50}, {P::STICK_LY, 100, -100, 50},
          {P::STICK_RX, 7, 7, 7}, {P::STICK_RY, 7, 7, 7}},
         {}, 0, 0, 0, 0, 0, 0, 0},
        {"no sticks at all", {}, {}, 0, 0, 0, 0, 0, 0, 0},
        {"analogue triggers 0..255",
         with({{P::TRIGGER_L, 0, 255, 255}, {P::TRIGGER_R, 0, 255, 64}}), {}, 0, 255, 64, 0, -1,
         0, -1},
        {"analogue triggers 0..1023",
         with({{P::TRIGGER_L, 0, 1023, 1023}, {P::TRIGGER_R, 0, 1023, 512}}), {}, 0, 255, 127, 0,
         -1, 0, -1},
        {"analogue triggers beyond and without ranges",
         with({{P::TRIGGER_L, 0, 255, 999}, {P::TRIGGER_R, 255, 0, 100}}), {}, 0, 255, 0, 0, -1,
         0, -1},
        {"digital triggers without trigger axes",
         {{P::STICK_LX, lo, hi, 0}, {P::STICK_LY, lo, hi, lo}}, {BTN_TL2, BTN_TR2}, 0, 255, 255,
         0, hi, 0, 0},
        {"one digital trigger", {}, {BTN_TR2}, 0, 0, 255, 0, 0, 0, 0},
        {"trigger buttons beside trigger axes: the axes count",
         with({{P::TRIGGER_L, 0, 255, 10}}), {BTN_TL2, BTN_TR2}, 0, 10, 0, 0, -1, 0, -1},
        {"hat up left", with({{P::HAT_X, -1, 1, -1}, {P::HAT_Y, -1, 1, -1}}), {},
         PAD_DPAD_UP | PAD_DPAD_LEFT, 0, 0, 0, -1, 0, -1},
        {"hat down right", with({{P::HAT_X, -1, 1, 1}, {P::HAT_Y, -1, 1, 1}}), {},
         PAD_DPAD_DOWN | PAD_DPAD_RIGHT, 0, 0, 0, -1, 0, -1},
        {"hat values of an absent hat", {{P::HAT_X, 0, 0, 0}}, {}, 0, 0, 0, 0, 0, 0, 0},
        {"d-pad buttons", xpad, {BTN_DPAD_UP, BTN_DPAD_RIGHT}, PAD_DPAD_UP | PAD_DPAD_RIGHT, 0,
         0, 0, -1, 0, -1},
        {"wireless xpad d-pad", xpad, {BTN_TRIGGER_HAPPY3, BTN_TRIGGER_HAPPY1},
         PAD_DPAD_UP | PAD_DPAD_LEFT, 0, 0, 0, -1, 0, -1},
        {"face buttons by label", xpad, {BTN_A, BTN_B, BTN_X, BTN_Y},
         PAD_A | PAD_B | PAD_X | PAD_Y, 0, 0, 0, -1, 0, -1},
        {"everything", with({{P::STICK_LX, lo, hi, 1000}, {P::STICK_LY, lo, hi, -1000},
                             {P::STICK_RX, lo, hi, -2000}, {P::STICK_RY, lo, hi, 2000},
                             {P::TRIGGER_L, 0, 255, 1}, {P::TRIGGER_R, 0, 255, 2}}),
         {BTN_START, BTN_SELECT, BTN_THUMBL, BTN_THUMBR, BTN_TL, BTN_TR, BTN_MODE},
         PAD_START | PAD_BACK | PAD_LEFT_THUMB | PAD_RIGHT_THUMB | PAD_LEFT_SHOULDER
             | PAD_RIGHT_SHOULDER,
         1, 2, 1000, 999, -2000, -2001},
    };

    for (Case const &c : cases)
    {
        EvdevPads::Range ranges[EvdevPads::AXES] = {};
        int values[EvdevPads::AXES];
        for (int &v : values)
            v = 12345; // ignored where there is no axis
        for (AxisValue const &a : c.axes)
        {
            // An entry of three zeros stands for an axis the device does not have. The entry 7, 7,
            // 7 is present but has an empty range, which is a separate case for Translate.
            bool present = a.min || a.max || a.value;
            ranges[a.axis] = {present, a.min, a.max};
            values[a.axis] = a.value;
        }
        uint8_t keys[EvdevPads::kKeyBytes] = {};
        for (int k : c.keys)
            keys[k / 8] |= (uint8_t)(1 << (k % 8));

        // Works on plain arrays without a device, so the packet number stays 0; numbers come from
        // GetState.
        PadState s = EvdevPads::Translate(ranges, values, keys, sizeof(keys));
        SCOPED_TRACE(c.what);
        EXPECT_EQ(s.m_packet, 0u);
        EXPECT_EQ(Bits(s.m_buttons), Bits(c.buttons));
        EXPECT_EQ(s.m_lefttrigger, c.lt);
        EXPECT_EQ(s.m_righttrigger, c.rt);
        EXPECT_EQ(s.m_thumblx, c.lx);
        EXPECT_EQ(s.m_thumbly, c.ly);
        EXPECT_EQ(s.m_thumbrx, c.rx);
        EXPECT_EQ(s.m_thumbry, c.ry);
    }
}

// ------------------------------------------------- probing and reading

TEST_F(EvdevPadsTest, PadIsFoundAndRead)
{
    FakeDevice &pad = Plug("event4", Xpad());
    EvdevPads &pads = Start();
    ASSERT_EQ(pads.PadCount(), 1);
    EXPECT_EQ(pads.GetName(0), "Microsoft X-Box 360 pad");
    EXPECT_EQ(pads.GetName(1), "");
    EXPECT_EQ(pads.GetName(-1), "");
    EXPECT_EQ(pads.GetName(4), "");

    // BTN_TL2 is held as well, but this pad has ABS_Z, so the left trigger below must read the
    // axis value 200 and not 255.
    pad.m_down = {BTN_A, BTN_Y, BTN_TL2};
    pad.Set(ABS_Y, -32768);  // left stick up
    pad.Set(ABS_RY, 32767);  // right stick down
    pad.Set(ABS_RX, -32768); // and left
    pad.Set(ABS_Z, 200);
    pad.Set(ABS_HAT0X, 1);
    // More events than one read is likely to take: a single GetState has to go on until the queue
    // is empty.
    pad.m_queued = 500;
    PadState s{};
    ASSERT_TRUE(pads.GetState(0, s));
    EXPECT_EQ(Bits(s.m_buttons), Bits(PAD_A | PAD_Y | PAD_DPAD_RIGHT));
    EXPECT_EQ(s.m_lefttrigger, 200);
    EXPECT_EQ(s.m_righttrigger, 0);
    EXPECT_EQ(s.m_thumblx, 0);
    EXPECT_EQ(s.m_thumbly, 32767);
    EXPECT_EQ(s.m_thumbrx, -32768);
    EXPECT_EQ(s.m_thumbry, -32768);
    EXPECT_EQ(pad.m_queued, 0) << "queued events are drained";

    PadState none{};
    // A marker: a failing GetState must not write to the caller's state. The indices tried below
    // are the three empty slots and one beyond each end.
    none.m_packet = 77;
    for (int user : {-1, 1, 2, 3, 4})
    {
        EXPECT_FALSE(pads.GetState(user, none));
        EXPECT_EQ(none.m_packet, 77u) << "left alone";
    }
    // Reading uses the descriptor opened by the probe and does not open the node again.
    EXPECT_EQ(pad.m_opens, 1);
}

TEST_F(EvdevPadsTest, PacketChangesWithTheState)
{
    FakeDevice &pad = Plug("event0", Xpad());
    EvdevPads &pads = Start();
    PadState a{}, b{}, c{}, d{};
    ASSERT_TRUE(pads.GetState(0, a));
    ASSERT_TRUE(pads.GetState(0, b));
    // The number stands for the state, not for the read: it repeats while nothing changes and
    // moves on with a single button or one trigger step. Its actual value is not specified.
    EXPECT_EQ(a.m_packet, b.m_packet);
    pad.m_down = {BTN_B};
    ASSERT_TRUE(pads.GetState(0, c));
    EXPECT_NE(c.m_packet, b.m_packet);
    pad.Set(ABS_RZ, 1);
    ASSERT_TRUE(pads.GetState(0, d));
    EXPECT_NE(d.m_packet, c.m_packet);
    ASSERT_TRUE(pads.GetState(0, a));
    EXPECT_EQ(a.m_packet, d.m_packet);
}

TEST_F(EvdevPadsTest, OtherDevicesWithXAndYAreNoPads)
{
    Plug("event0", Touchpad());
    Plug("event1", Tablet());
    Plug("event2", FlightStick());
    Plug("event3", Keyboard());
    FakeDevice noy = Xpad("pad without y");
    noy.m_axes.erase(ABS_Y);
    Plug("event4", noy);
    FakeDevice noabs = Xpad("pad without axes in its event types");
    // m_axes still lists every axis, so the missing event type alone must rule the device out.
    noabs.m_types.erase(EV_ABS);
    Plug("event5", noabs);
    EvdevPads &pads = Start();
    EXPECT_EQ(pads.PadCount(), 0);
    EXPECT_EQ(Answering(), "");
    // Probed once in Start; asking the slots does not open a rejected node again.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Device("event" + std::to_string(i)).m_opens, 1);
}

TEST_F(EvdevPadsTest, GarbageReadsAreSurvived)
{
    struct Case
    {
        char const *what;
        void (*spoil)(FakeDevice &);
        // Whether the device still counts as a pad after the damage. Failures of name, id or
        // ranges are tolerated, failures of the bitmaps are not.
        bool pad;
        std::string name;
    };
    // The two cut bitmaps differ in the keys alone: 4 bytes hold codes 0 to 31, enough for all the
    // event types and axes of this pad, but the gamepad buttons start in byte 38 and need 39.
    Case const cases[] = {
        {"event types fail", [](FakeDevice &d) { d.m_failing = {"bits0"}; }, false, ""},
        {"key bitmap fails", [](FakeDevice &d) { d.m_failing = {"bitskey"}; }, false, ""},
        {"axis bitmap fails", [](FakeDevice &d) { d.m_failing = {"bitsabs"}; }, false, ""},
        {"bitmaps cut short of the gamepad buttons", [](FakeDevice &d) { d.m_bitbytes = 4; },
         false, ""},
        {"bitmaps of an odd length reaching BTN_A", [](FakeDevice &d) { d.m_bitbytes = 39; },
         true, "pad"},
        {"no bitmaps at all", [](FakeDevice &d) { d.m_bitbytes = 0; }, false, ""},
        {"name fails", [](FakeDevice &d) { d.m_failing = {"name"}; }, true, ""},
        {"name without terminator", [](FakeDevice &d) { d.m_unterminated = true; }, true,
         std::string(255, 'N')},
        {"id, phys and uniq fail",
         [](FakeDevice &d) { d.m_failing = {"id", "phys", "uniq"}; }, true, "pad"},
        {"axis ranges fail", [](FakeDevice &d) { d.m_failing = {"absprobe"}; }, true, "pad"},
        {"open refused", [](FakeDevice &d) { d.m_openerrno = EACCES; }, false, ""},
        {"open busy", [](FakeDevice &d) { d.m_openerrno = EBUSY; }, false, ""},
    };
    for (Case const &c : cases)
    {
        SCOPED_TRACE(c.what);
        FakeDevice d = Xpad("pad");
        c.spoil(d);
        Plug("event0", d);
        EvdevPads &pads = Start();
        EXPECT_EQ(pads.PadCount(), c.pad ? 1 : 0);
        EXPECT_EQ(Answering(), c.pad ? "0:" + c.name : "");
        // And so it stays when the directory is looked at again.
        Plug("event1", Keyboard());
        // The keyboard plugged above gives Refresh a change to act on; without one a refused node
        // would not be tried again.
        pads.Refresh();
        EXPECT_EQ(Answering(), c.pad ? "0:" + c.name : "");
        // Only a node that did not open is tried again on every look.
        EXPECT_EQ(Device("event0").m_opens, d.m_openerrno ? 2 : 1);
        // The pads must be gone before the nodes are, and before the next Start, so that each case
        // begins with an empty directory and no descriptor open.
        m_pads.reset();
        EXPECT_EQ(m_calls.OpenCount(), 0);
        Unplug("event0");
        Unplug("event1");
    }
}

TEST_F(EvdevPadsTest, AxesWhoseRangesFailReadAsCentred)
{
    FakeDevice &pad = Plug("event0", Xpad());
    pad.m_failing = {"absprobe"};
    // Full deflection, which can be read again once the keys have been read. Without a range it
    // cannot be scaled, so it must not reach the state.
    pad.Set(ABS_X, 32767);
    pad.Set(ABS_Z, 255);
    EvdevPads &pads = Start();
    PadState s{};
    ASSERT_TRUE(pads.GetState(0, s));
    EXPECT_EQ(s.m_thumblx, 0);
    EXPECT_EQ(s.m_thumbly, 0);
    EXPECT_EQ(s.m_lefttrigger, 0);
    // Its trigger buttons stand in for the trigger axes.
    pad.m_down = {BTN_TL2};
    ASSERT_TRUE(pads.GetState(0, s));
    // With no usable trigger axis the button counts, and it knows nothing but released or 255.
    EXPECT_EQ(s.m_lefttrigger, 255);
}

TEST_F(EvdevPadsTest, BadRangesAndValuesStayInBounds)
{
    FakeDevice d = Xpad();
    d.Axis(ABS_X, 500, -500, 0);      // min > max
    d.Axis(ABS_Y, 0, 255, 9999);      // beyond max: down
    d.Axis(ABS_RX, -512, 511, -9999); // beyond min
    d.Axis(ABS_RY, 0, 0, 0);          // empty
    d.Axis(ABS_Z, 0, 1023, -50);
    d.Axis(ABS_RZ, 0, 1023, 5000);
    Plug("event0", d);
    EvdevPads &pads = Start();
    PadState s{};
    ASSERT_TRUE(pads.GetState(0, s));
    EXPECT_EQ(s.m_thumblx, 0);
    // 9999 is clamped to 255, scaled to 32767 and then flipped to -32768, which is down.
    EXPECT_EQ(s.m_thumbly, -32768);
    EXPECT_EQ(s.m_thumbrx, -32768);
    EXPECT_EQ(s.m_thumbry, 0);
    EXPECT_EQ(s.m_lefttrigger, 0);
    EXPECT_EQ(s.m_righttrigger, 255);
}

TEST_F(EvdevPadsTest, UnpluggedPadAnswersNoMore)
{
    FakeDevice &pad = Plug("event0", Xpad());
    EvdevPads &pads = Start();
    PadState s{};
    ASSERT_TRUE(pads.GetState(0, s));
    // Only the device goes here and its file stays, so the failing read, and not a change in the
    // directory, has to reveal the loss.
    pad.m_gone = true;
    s.m_packet = 1234;
    EXPECT_FALSE(pads.GetState(0, s));
    EXPECT_EQ(s.m_packet, 1234u);
    EXPECT_EQ(m_calls.OpenCount(), 0) << "its node is closed";
    EXPECT_EQ(pads.PadCount(), 0);
    EXPECT_EQ(pads.GetName(0), "Microsoft X-Box 360 pad") << "the slot keeps the pad's name";
    // Remembered to show that the second GetState below fails on the empty slot itself, without
    // calling the device.
    int calls = pad.m_calls;
    EXPECT_FALSE(pads.GetState(0, s));
    EXPECT_EQ(pad.m_calls, calls) << "a closed node is not asked";
}

TEST_F(EvdevPadsTest, AnyFailedReadIsAnUnplug)
{
    // The three calls GetState makes. Each fails with EIO instead of ENODEV, so a pad is dropped
    // on any error and not just on the one that means unplugged.
    for (char const *call : {"keys", "abs", "read"})
    {
        SCOPED_TRACE(call);
        FakeDevice &pad = Plug("event0", Xpad());
        EvdevPads &pads = Start();
        PadState s{};
        ASSERT_TRUE(pads.GetState(0, s));
        pad.m_failing = {call};
        EXPECT_FALSE(pads.GetState(0, s));
        EXPECT_EQ(m_calls.OpenCount(), 0);
        EXPECT_FALSE(pads.GetState(0, s));
        m_pads.reset();
        Unplug("event0");
    }
}

TEST_F(EvdevPadsTest, PadWhoseReadFailedIsTriedAgain)
{
    // Its node is still there: the next Refresh looks at it again.
    FakeDevice &pad = Plug("event0", Xpad());
    EvdevPads &pads = Start();
    pad.m_failing = {"keys"};
    PadState s{};
    EXPECT_FALSE(pads.GetState(0, s));
    pad.m_failing.clear();
    pad.m_down = {BTN_B};
    // The device would answer again, but GetState does not reopen a closed node; that is left to
    // Refresh.
    EXPECT_FALSE(pads.GetState(0, s));
    pads.Refresh();
    ASSERT_TRUE(pads.GetState(0, s));
    EXPECT_EQ(s.m_buttons, PAD_B);
    EXPECT_EQ(pad.m_opens, 2);
}

TEST_F(EvdevPadsTest, UnplugSeenByRefreshBeforeAnyRead)
{
    Plug("event0", Xpad());
    EvdevPads &pads = Start();
    Unplug("event0");
    // No GetState has run since the unplug, so Refresh itself has to notice that the node is gone
    // and close the descriptor.
    pads.Refresh();
    EXPECT_EQ(m_calls.OpenCount(), 0);
    EXPECT_EQ(pads.PadCount(), 0);
    PadState s{};
    EXPECT_FALSE(pads.GetState(0, s));
}

// ------------------------------------------------------------ nodes

TEST_F(EvdevPadsTest, OnlyEventNodesInEventNumberOrder)
{
    // Created in another order than their numbers, and in an order that
    // sorts otherwise as text.
    for (char const *node : {"event10", "event2", "event1", "event", "event1a", "event-3",
                             "js0", "mouse0", "xevent5", "event99999999999999999999"})
        Plug(node, Xpad(node, node));
    Plug("event7", Xpad("event7", "event7"));
    Start();
    // Slots follow the numeric order: sorted as text, event10 would come before event2.
    EXPECT_EQ(Answering(), "0:event1 1:event2 2:event7 3:event10");
    EXPECT_TRUE(m_calls.m_unknown.empty());
    // What follows "event" must be digits only and must fit a number: the last name has a value
    // near 10^20, more than 64 bits can hold. Names that do not qualify are not even opened.
    for (char const *node : {"event", "event1a", "event-3", "js0", "mouse0", "xevent5",
                             "event99999999999999999999"})
        EXPECT_EQ(Device(node).m_opens, 0) << node;
}

TEST_F(EvdevPadsTest, FifthPadWaitsForASlot)
{
    for (int i = 0; i < 5; ++i)
        Plug("event" + std::to_string(i), Xpad("pad" + std::to_string(i), std::to_string(i)));
    EvdevPads &pads = Start();
    EXPECT_EQ(Answering(), "0:pad0 1:pad1 2:pad2 3:pad3");
    // The fifth pad must not keep a descriptor while it has no slot.
    EXPECT_EQ(m_calls.OpenCount(), 4);
    Plug("event9", Keyboard()); // something else changes
    pads.Refresh();
    EXPECT_EQ(m_calls.OpenCount(), 4);

    Unplug("event1");
    pads.Refresh();
    // Nothing happened to event4 itself: a slot becoming free is reason enough to look at the
    // waiting pad again.
    EXPECT_EQ(Answering(), "0:pad0 1:pad4 2:pad2 3:pad3");
}

// ------------------------------------------------------------ hot-plug

TEST_F(EvdevPadsTest, PlugAppearsOnTheNextRefresh)
{
    EvdevPads &pads = Start();
    EXPECT_EQ(Answering(), "");
    pads.Refresh();
    FakeDevice &pad = Plug("event5", Xpad("late"));
    EXPECT_EQ(Answering(), "") << "not before Refresh";
    pads.Refresh();
    EXPECT_EQ(Answering(), "0:late");
    pad.m_down = {BTN_START};
    PadState s{};
    ASSERT_TRUE(pads.GetState(0, s));
    EXPECT_EQ(s.m_buttons, PAD_START);
}

TEST_F(EvdevPadsTest, UnplugAndReplugIntoTheSameSlot)
{
    Plug("event3", Xpad("first", "aa:01"));
    Plug("event4", Xpad("second", "aa:02"));
    EvdevPads &pads = Start();
    EXPECT_EQ(Answering(), "0:first 1:second");
    Device("event3").m_down = {BTN_A};
    PadState before{};
    ASSERT_TRUE(pads.GetState(0, before));
    EXPECT_EQ(before.m_buttons, PAD_A);

    Unplug("event3");
    pads.Refresh();
    EXPECT_EQ(Answering(), "1:second");
    EXPECT_EQ(pads.PadCount(), 1);
    // A Refresh without news must neither move the remaining pad nor forget who had slot 0.
    pads.Refresh();
    EXPECT_EQ(Answering(), "1:second");

    // Back on another node, another USB port: the unique id tells.
    FakeDevice again = Xpad("first", "aa:01", "usb-0000:00:14.0-4/input0");
    again.m_down = {BTN_B};
    // Linux up, which arrives as 32767 after the flip. Together with BTN_B it shows that the state
    // comes from the new node and not from the old one.
    again.m_abs[ABS_RY].value = -32768;
    Plug("event8", again);
    pads.Refresh();
    EXPECT_EQ(Answering(), "0:first 1:second");
    PadState after{};
    ASSERT_TRUE(pads.GetState(0, after));
    EXPECT_EQ(after.m_buttons, PAD_B) << "its fresh state";
    EXPECT_EQ(after.m_thumbry, 32767);
    // A program that compares packet numbers must see a change, so the numbering may not start
    // over with the new node.
    EXPECT_NE(after.m_packet, before.m_packet);
    // One descriptor each for event4 and event8; the one for event3 has been closed.
    EXPECT_EQ(m_calls.OpenCount(), 2);

    // A different pad takes the next slot.
    Plug("event9", Xpad("third", "aa:03"));
    pads.Refresh();
    EXPECT_EQ(Answering(), "0:first 1:second 2:third");
}

TEST_F(EvdevPadsTest, PacketChangesAfterReplug)
{
    Plug("event0", Xpad());
    EvdevPads &pads = Start();
    PadState before{};
    ASSERT_TRUE(pads.GetState(0, before));
    Unplug("event0");
    pads.Refresh();
    FakeDevice again = Xpad();
    again.m_down = {BTN_A};
    Plug("event1", again);
    pads.Refresh();
    PadState after{};
    ASSERT_TRUE(pads.GetState(0, after));
    EXPECT_EQ(after.m_buttons, PAD_A);
    EXPECT_NE(after.m_packet, before.m_packet);
}

TEST_F(EvdevPadsTest, ReplugByPhysicalPathWithoutUniqueId)
{
    // Two of the same pad, told apart by the port they are in.
    Plug("event0", Xpad("twin", "", "usb-1/input0"));
    Plug("event1", Xpad("twin", "", "usb-2/input0"));
    EvdevPads &pads = Start();
    // Held on the old node just before it goes. The pad comes back with BTN_Y, and the X must not
    // survive the replug.
    Device("event1").m_down = {BTN_X};
    Unplug("event0");
    Unplug("event1");
    pads.Refresh();
    EXPECT_EQ(Answering(), "");

    FakeDevice second = Xpad("twin", "", "usb-2/input0");
    second.m_down = {BTN_Y};
    Plug("event0", second); // on the other one's node
    pads.Refresh();
    // The node name is that of slot 0's old pad, but the physical path is that of slot 1's, and
    // the path decides.
    EXPECT_EQ(Answering(), "1:twin");
    PadState s{};
    ASSERT_TRUE(pads.GetState(1, s));
    EXPECT_EQ(s.m_buttons, PAD_Y);
}

TEST_F(EvdevPadsTest, ReplugNamedAsAnotherDoesNotStealItsSlot)
{
    Plug("event0", Xpad("Controller", "id-a"));
    Plug("event1", Xpad("Other", "id-b"));
    EvdevPads &pads = Start();
    EXPECT_EQ(Answering(), "0:Controller 1:Other");
    Unplug("event0");
    Unplug("event1");
    pads.Refresh();

    // Same device name as the pad of slot 0, another pad.
    Plug("event2", Xpad("Controller", "id-c"));
    // The pad of slot 1 back on the node of slot 0's pad.
    Plug("event0", Xpad("Other", "id-b"));
    pads.Refresh();
    // Nodes are taken in number order, so event0 comes first and regains slot 1 by its id. The new
    // pad then gets slot 2, which was never used, rather than slot 0, which is kept for the pad
    // with id-a.
    EXPECT_EQ(Answering(), "1:Other 2:Controller");
    // Same name, vendor and product, another version: another pad.
    FakeDevice v2 = Xpad("Controller", "id-a");
    // All else equals the pad of slot 0, so the version must be part of the comparison.
    v2.m_id.version = 0x0115;
    Plug("event3", v2);
    pads.Refresh();
    EXPECT_EQ(Answering(), "1:Other 2:Controller 3:Controller");

    Unplug("event3");
    Plug("event4", Xpad("Controller", "id-a"));
    pads.Refresh();
    // The original pad still finds slot 0, even though two others of its name came in between.
    EXPECT_EQ(Answering(), "0:Controller 1:Other 2:Controller");
}

TEST_F(EvdevPadsTest, ReplugUnderAnotherNameIsAnotherPad)
{
    Plug("event0", Xpad("Pad", "u1"));
    EvdevPads &pads = Start();
    Unplug("event0");
    pads.Refresh();
    Plug("event1", Xpad("Pad (renamed)", "u1"));
    pads.Refresh();
    // The unique id alone is not enough: the name has to match too. The old pad keeps slot 0 and
    // its name there.
    EXPECT_EQ(Answering(), "1:Pad (renamed)");
    EXPECT_EQ(pads.GetName(0), "Pad");
}

TEST_F(EvdevPadsTest, AllSlotsUsedTakesTheLowestDisconnected)
{
    for (int i = 0; i < 4; ++i)
        Plug("event" + std::to_string(i), Xpad("pad" + std::to_string(i), std::to_string(i)));
    EvdevPads &pads = Start();
    Unplug("event3");
    Unplug("event1");
    pads.Refresh();
    EXPECT_EQ(Answering(), "0:pad0 2:pad2");

    Plug("event4", Xpad("new", "n"));
    pads.Refresh();
    // Slots 1 and 3 are disconnected and none is unused, so the lower one is given away and pad1
    // is forgotten. Slot 3 still remembers pad3.
    EXPECT_EQ(Answering(), "0:pad0 1:new 2:pad2");
    EXPECT_EQ(pads.GetName(3), "pad3");

    // pad3 still finds its own slot.
    Plug("event5", Xpad("pad3", "3"));
    pads.Refresh();
    EXPECT_EQ(Answering(), "0:pad0 1:new 2:pad2 3:pad3");
    // pad1's slot is taken, and no slot is free.
    Plug("event6", Xpad("pad1", "1"));
    pads.Refresh();
    EXPECT_EQ(Answering(), "0:pad0 1:new 2:pad2 3:pad3");
}

TEST_F(EvdevPadsTest, NodeRefusedUntilItsPermissionsChange)
{
    EvdevPads &pads = Start();
    FakeDevice d = Xpad();
    d.m_openerrno = EACCES;
    FakeDevice &pad = Plug("event0", d);
    pads.Refresh();
    EXPECT_EQ(Answering(), "");
    // The directory was empty at Start, so this one open was made by Refresh.
    EXPECT_EQ(pad.m_opens, 1);

    // Nothing said about the node: not tried again.
    pad.m_openerrno = 0;
    // The open would succeed now, so the unchanged count below shows that it was not attempted.
    pads.Refresh();
    pads.Refresh();
    EXPECT_EQ(pad.m_opens, 1);
    EXPECT_EQ(Answering(), "");

    // udev fixes the permissions.
    Touch("event0");
    // A change of permissions is news about this node, although it was neither created nor
    // renamed.
    pads.Refresh();
    EXPECT_EQ(Answering(), "0:Microsoft X-Box 360 pad");
}

TEST_F(EvdevPadsTest, NodesAreNotReprobedWhenNothingChangedAboutThem)
{
    FakeDevice &touchpad = Plug("event0", Touchpad());
    FakeDevice &pad = Plug("event1", Xpad());
    EvdevPads &pads = Start();
    for (int i = 2; i < 6; ++i)
    {
        Plug("event" + std::to_string(i), Keyboard());
        // The first Refresh sees the new keyboard, the second sees nothing new. In neither case
        // may nodes that were already judged be opened again.
        pads.Refresh();
        pads.Refresh();
    }
    EXPECT_EQ(touchpad.m_opens, 1);
    EXPECT_EQ(pad.m_opens, 1) << "an open node is not opened again";
    EXPECT_EQ(Device("event2").m_opens, 1);
    EXPECT_EQ(Answering(), "0:Microsoft X-Box 360 pad");

    // Replaced by a pad under the same name: looked at again.
    Unplug("event0");
    // The name event0 was judged a non-pad before; creating it anew must discard that verdict. The
    // reference touchpad is not used from here on, since Unplug has dropped the map's hold on that
    // device.
    Plug("event0", Xpad("now a pad", "x"));
    pads.Refresh();
    EXPECT_EQ(Answering(), "0:Microsoft X-Box 360 pad 1:now a pad");
}

TEST_F(EvdevPadsTest, NonPadLookedAtAgainWhenItsNodeChanges)
{
    FakeDevice &node = Plug("event0", Xpad());
    // The node opens but looks like a non-pad. Unlike a node that would not open, it is not tried
    // again when some other node appears.
    node.m_failing = {"bits0"};
    EvdevPads &pads = Start();
    EXPECT_EQ(Answering(), "");
    node.m_failing.clear();
    Plug("event1", Keyboard());
    pads.Refresh();
    EXPECT_EQ(Answering(), "") << "nothing said about event0";
    EXPECT_EQ(node.m_opens, 1);
    Touch("event0");
    pads.Refresh();
    EXPECT_EQ(Answering(), "0:Microsoft X-Box 360 pad");
}

TEST_F(EvdevPadsTest, DirectoryThatAppearsLater)
{
    // The parent directory exists but this one does not: that is no error, and there is nothing to
    // list yet.
    EvdevPads &pads = Start("/input");
    pads.Refresh();
    EXPECT_EQ(Answering(), "");
    ASSERT_EQ(mkdir((m_dir + "/input").c_str(), 0755), 0);
    Plug("input/event0", Xpad("first"));
    pads.Refresh();
    EXPECT_EQ(Answering(), "0:first");
    // Watched from now on.
    Plug("input/event1", Xpad("second", "2"));
    pads.Refresh();
    EXPECT_EQ(Answering(), "0:first 1:second");

    // The directory goes and comes back.
    Unplug("input/event0");
    Unplug("input/event1");
    // rmdir takes only an empty directory, so both nodes had to go first.
    ASSERT_EQ(rmdir((m_dir + "/input").c_str()), 0);
    pads.Refresh();
    EXPECT_EQ(Answering(), "");
    // Looks again while the directory is still missing, which must leave the remembered slots
    // alone.
    pads.Refresh();
    ASSERT_EQ(mkdir((m_dir + "/input").c_str(), 0755), 0);
    Plug("input/event3", Xpad("second", "2"));
    pads.Refresh();
    // The pad returns to slot 1 although the whole directory was replaced in between.
    EXPECT_EQ(Answering(), "1:second");
}

TEST_F(EvdevPadsTest, NodeMovedInIsSeen)
{
    EvdevPads &pads = Start();
    ASSERT_EQ(mkdir((m_dir + "/staging").c_str(), 0755), 0);
    Plug("staging/event0", Xpad());
    // Takes in the news of the staging directory first, so that the rename is the one change left
    // for the last Refresh. Nodes in subdirectories are not looked at.
    pads.Refresh();
    // The fake goes by path, so the same device must be known under its new name before the file
    // gets there.
    m_calls.m_paths[Path("event0")] = m_calls.m_paths[Path("staging/event0")];
    // A rename brings the node in without creating a file, so watching for new files alone would
    // miss it.
    ASSERT_EQ(rename(Path("staging/event0").c_str(), Path("event0").c_str()), 0);
    pads.Refresh();
    EXPECT_EQ(Answering(), "0:Microsoft X-Box 360 pad");
}

// ------------------------------------------------------- the real calls

TEST(EvdevRealCallsTest, NoDevicesIsNoPadsAndNoError)
{
    LogCapture log;
    char dir[] = "/tmp/qub-evdev-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    {
        // Without the second argument the pads use the real system calls.
        EvdevPads missing((std::string(dir) + "/absent").c_str());
        EXPECT_EQ(missing.PadCount(), 0);
        missing.Refresh();
        EvdevPads empty(dir);
        EXPECT_EQ(empty.PadCount(), 0);
        empty.Refresh();
    }
    // Files that are not event devices, one of them unreadable.
    std::string plain = std::string(dir) + "/event0", locked = std::string(dir) + "/event1";
    for (std::string const &p : {plain, locked})
        if (FILE *f = fopen(p.c_str(), "w"))
            fclose(f);
    // Makes the open fail for an ordinary user; root can open the file regardless. The expected
    // result is the same either way, because an empty file is no event device.
    chmod(locked.c_str(), 0);
    {
        EvdevPads pads(dir);
        EXPECT_EQ(pads.PadCount(), 0);
        PadState s{};
        EXPECT_FALSE(pads.GetState(0, s));
        EXPECT_EQ(pads.GetName(0), "");
        chmod(locked.c_str(), 0600);
        // The file can be opened now, so this look gets as far as asking a plain file for its
        // event types, which fails.
        pads.Refresh();
        EXPECT_EQ(pads.PadCount(), 0);
    }
    unlink(plain.c_str());
    unlink(locked.c_str());
    rmdir(dir);
    EXPECT_TRUE(log.Lines().empty());
}

TEST(EvdevRealCallsTest, SystemSourceWithoutPadsGivesBackendWithoutDevices)
{
    // On a machine with gamepads this reads them; it must never fail.
    LogCapture log;
    // Other tests in this process may have left devices behind, so the counts below are compared
    // with this one.
    int before = InputDevice::DeviceCount();
    EvdevPads pads;
    pads.Refresh();
    D3d9Input *backend = new D3d9Input();
    // One device per pad that the source found on this machine, which may well be none.
    EXPECT_EQ(InputDevice::DeviceCount(), before + pads.PadCount());
    Ticker::RunGameTick();
    (void)backend;
    Ticker::Shutdown();
    // Shutdown needs ticks to let the entities go. The limit of ten keeps a stuck entity from
    // hanging the test.
    for (int i = 0; i < 10 && Ticker::EntityCount(); ++i)
        Ticker::RunGameTick();
    Ticker::ResetForTest();
    // The pads' devices outlive the backend, as the program's do.
    EXPECT_EQ(InputDevice::DeviceCount(), before + pads.PadCount());
    // The devices are process-wide, so they are removed here to give later tests the count they
    // would have had.
    D3d9Input::ForgetDevicesForTest();
    EXPECT_EQ(InputDevice::DeviceCount(), before);
    EXPECT_TRUE(log.Lines().empty());
}

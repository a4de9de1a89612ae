// The system's pad source on Linux: gamepads read through the kernel's
// event interface (/dev/input/event*). Their buttons become the XInput
// button word, their sticks XInput coordinates (up positive) and their
// analogue triggers 0..255. No device directory, no permission or no
// gamepad simply gives no pads.
//
// Pads plugged in or out are noticed by Refresh: the directory is watched
// with inotify and read again only when something in it changed (on every
// Refresh while there is no watch, for instance while the directory does
// not exist). A pad that stops answering leaves its slot disconnected; the
// slot keeps the pad's identity (name, bus/vendor/product/version, and its
// unique id, else its physical path), and a pad of that identity takes it
// again when it comes back. Other pads take the lowest slot never used, or
// when all four were used, the lowest disconnected one.
//
// Threads: built on the main thread at start-up; GetState, GetName and
// Refresh are then called from the game thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <linux/input.h>
#include <sys/types.h>

#include "base/array.h"
#include "base/string.h"
#include "input/padsource.h"

namespace qub
{

// The calls through which EvdevPads reaches device nodes, one per libc call
// it makes on them. Each answers as that call does: -1 with errno set when
// it fails. The real ones (System()) are those calls; tests give fakes that
// decide what a path is.
class EvdevCalls
{
public:
    virtual ~EvdevCalls() = default;

    // open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC).
    virtual int Open(char const *path) = 0;
    // ioctl EVIOCGBIT(type, bytes): the event types (type 0), or the key
    // (EV_KEY) or absolute axis (EV_ABS) codes the device has. The bytes
    // the device does not fill are left as they were.
    virtual int GetBits(int fd, int type, uint8_t *bits, int bytes) = 0;
    // ioctl EVIOCGNAME, EVIOCGPHYS, EVIOCGUNIQ (bytes): texts that the
    // kernel does not terminate when they fill `bytes`.
    virtual int GetName(int fd, char *text, int bytes) = 0;
    virtual int GetPhys(int fd, char *text, int bytes) = 0;
    virtual int GetUniq(int fd, char *text, int bytes) = 0;
    // ioctl EVIOCGID.
    virtual int GetId(int fd, input_id &id) = 0;
    // ioctl EVIOCGABS(code): the axis's current value and its range.
    virtual int GetAbs(int fd, int code, input_absinfo &info) = 0;
    // ioctl EVIOCGKEY(bytes): the keys held now, one bit per key code.
    virtual int GetKeys(int fd, uint8_t *bits, int bytes) = 0;
    // read(), non-blocking: queued events, -1 with EAGAIN when none.
    virtual ssize_t Read(int fd, void *buffer, size_t bytes) = 0;
    virtual void Close(int fd) = 0;

    // The libc calls themselves; one object for the whole process.
    static EvdevCalls &System();
};

class EvdevPads : public PadSource
{
public:
    // The pads among the nodes "event<number>" of `dir`, through the real
    // calls.
    explicit EvdevPads(char const *dir = "/dev/input");
    // The same through `calls`, which the caller keeps until this source is
    // gone. The directory itself is read and watched for real.
    EvdevPads(char const *dir, EvdevCalls &calls);
    ~EvdevPads() override;

    EvdevPads(EvdevPads const &) = delete;
    EvdevPads &operator=(EvdevPads const &) = delete;

    bool GetState(int user, PadState &state) override;
    // The pad's name, kept while its slot is disconnected; empty for a slot
    // never used.
    String GetName(int user) override;
    void Refresh() override;
    // Slots whose pad is connected now.
    int PadCount() const;

    // The mapping, apart from the device nodes.

    // The axes read, with the codes xpad gives them: the sticks ABS_X,
    // ABS_Y, ABS_RX, ABS_RY; the analogue triggers ABS_Z, ABS_RZ; the d-pad
    // hat ABS_HAT0X, ABS_HAT0Y.
    enum Axis
    {
        STICK_LX = 0,
        STICK_LY,
        STICK_RX,
        STICK_RY,
        TRIGGER_L,
        TRIGGER_R,
        HAT_X,
        HAT_Y,
        AXES,
    };
    static int AxisCode(int axis);

    // An axis as the pad describes it when it is found.
    struct Range
    {
        bool m_present;
        int m_min;
        int m_max;
    };

    // Bytes of the kernel's key bitmap, one bit per key code.
    static constexpr int kKeyBytes = KEY_CNT / 8 + 1;

    // A pad's state from its key bitmap (EVIOCGKEY), the current values of
    // its axes (taken only where `ranges` says present) and their ranges.
    // m_packet is left 0. A trigger without an axis reads 255 while its
    // button (BTN_TL2, BTN_TR2) is held.
    static PadState Translate(Range const ranges[AXES], int const values[AXES],
                              uint8_t const *keybits, int keybytes);
    // `keybits` one bit per key code, bits past `keybytes` released; `hatx`
    // and `haty` the d-pad hat (-1, 0, 1; negative y is up).
    static uint16_t ButtonWord(uint8_t const *keybits, int keybytes, int hatx, int haty);
    // A reading within [min, max] scaled to -32768..32767; 0 without a range.
    static int16_t StickCoordinate(int value, int min, int max);
    // A reading within [min, max] scaled to 0..255; 0 without a range.
    static uint8_t TriggerValue(int value, int min, int max);
    // Linux has y growing downwards, XInput upwards.
    static int16_t FlipY(int16_t y) { return (int16_t)~y; }

private:
    // What tells one pad from another across plugging.
    struct Identity
    {
        String m_name;
        input_id m_id;
        String m_place; // the unique id, else the physical path

        bool operator==(Identity const &that) const;
    };

    enum SlotState
    {
        SLOT_FREE, // never used
        SLOT_OPEN,
        SLOT_GONE, // its pad unplugged
    };

    struct Slot
    {
        SlotState m_state = SLOT_FREE;
        int m_fd = -1;
        String m_node; // the node's file name while open
        Identity m_identity{};
        Range m_ranges[AXES] = {};
        PadState m_last{};
    };

    // A node read before that is no pad (or a pad without a slot), not
    // opened again until something about it changes.
    struct Seen
    {
        String m_node;
        ino_t m_inode;
        bool m_pad;
    };

    struct Node
    {
        String m_name;
        long m_number;
        ino_t m_inode;
    };

    bool Probe(int fd, Slot &pad);
    void Watch();
    bool ReadWatch();
    void Scan();
    void Unplug(Slot &slot);
    void Forget(String const &node);

    EvdevCalls &m_calls;
    String m_dir;
    Slot m_slots[kMaxPads];
    Array<Seen> m_seen;
    int m_inotify = -1;
    int m_watch = -1;
    bool m_rescan = false;
};

} // namespace qub

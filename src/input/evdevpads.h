// The system's pad source on Linux: gamepads read through the kernel's
// event interface (/dev/input/event*). Up to four gamepads are picked at
// construction, in the order of their event numbers; their buttons become
// the XInput button word and their sticks XInput coordinates (up positive).
// No device directory, no permission or no gamepad simply gives no pads.
//
// It does not notice pads plugged in later; a pad that goes away stops
// answering for good. Threads: built on the main thread, then read from
// one thread at a time (the game thread).
#pragma once

#include <cstdint>

#include "base/array.h"
#include "input/padsource.h"

namespace qub
{

class EvdevPads : public PadSource
{
public:
    explicit EvdevPads(char const *dir = "/dev/input");
    ~EvdevPads() override;

    EvdevPads(EvdevPads const &) = delete;
    EvdevPads &operator=(EvdevPads const &) = delete;

    bool GetState(int user, PadState &state) override;
    String GetName(int user) override;
    int PadCount() const { return m_pads.Count(); }

    // The mapping, apart from the device files. `keybits` is the kernel's
    // key-state bitmap (one bit per key code); `hatx` and `haty` the d-pad
    // hat (-1, 0, 1; negative y is up).
    static uint16_t ButtonWord(uint8_t const *keybits, int keybytes, int hatx, int haty);
    // A reading within [min, max] scaled to -32768..32767.
    static int16_t StickCoordinate(int value, int min, int max);
    // Linux has y growing downwards, XInput upwards.
    static int16_t FlipY(int16_t y) { return (int16_t)~y; }

private:
    struct Range
    {
        bool m_present;
        int m_min;
        int m_max;
    };

    enum
    {
        STICK_LX = 0,
        STICK_LY,
        STICK_RX,
        STICK_RY,
        HAT_X,
        HAT_Y,
        AXES,
    };

    struct Pad
    {
        int m_fd;
        String m_name;
        Range m_ranges[AXES];
        PadState m_last;
    };

    static bool Probe(int fd, Pad &pad);

    Array<Pad> m_pads;
};

} // namespace qub

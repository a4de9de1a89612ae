// Where the pad backend (D3d9Input) gets pad states from: the role XInput's
// XInputGetState plays on Windows, with its record layout and button word.
// Each platform supplies its own source (EvdevPads on Linux) through
// CreatePlatformPadSource; tests give D3d9Input a scripted one.
//
// Pads come and go: a source notices pads plugged in or out when it is
// refreshed, and a pad plugged back in answers again in its old slot.
//
// Threads: a source is built on the main thread at start-up and then asked
// and refreshed only from the game thread.
#pragma once

#include <cstdint>

#include "base/string.h"

namespace qub
{

// The button word, one bit per button, as XInput lays it out. The bits
// 0x0400 and 0x0800 name no button.
enum PadButton : uint16_t
{
    PAD_DPAD_UP = 0x0001,
    PAD_DPAD_DOWN = 0x0002,
    PAD_DPAD_LEFT = 0x0004,
    PAD_DPAD_RIGHT = 0x0008,
    PAD_START = 0x0010,
    PAD_BACK = 0x0020,
    PAD_LEFT_THUMB = 0x0040,
    PAD_RIGHT_THUMB = 0x0080,
    PAD_LEFT_SHOULDER = 0x0100,
    PAD_RIGHT_SHOULDER = 0x0200,
    PAD_A = 0x1000,
    PAD_B = 0x2000,
    PAD_X = 0x4000,
    PAD_Y = 0x8000,
};

// Thumbstick coordinates run from -32768 to 32767 with up positive.
struct PadState
{
    uint32_t m_packet; // changes whenever the state does
    uint16_t m_buttons;
    uint8_t m_lefttrigger;
    uint8_t m_righttrigger;
    int16_t m_thumblx;
    int16_t m_thumbly;
    int16_t m_thumbrx;
    int16_t m_thumbry;
};

class PadSource
{
public:
    static constexpr int kMaxPads = 4;

    virtual ~PadSource() = default;

    // True while pad `user` (0 to 3) answers, with its state; false leaves
    // `state` alone.
    virtual bool GetState(int user, PadState &state) = 0;
    // The name the operating system gives the pad, under which SDL lists it
    // as a joystick too; empty when unknown.
    virtual String GetName(int user) = 0;
    // Looks for pads plugged in or unplugged since the last call. The
    // backend calls it a few times a second, so it must be cheap when
    // nothing changed. Sources that learn of pads on every GetState (XInput)
    // need nothing here.
    virtual void Refresh() {}
};

// The platform's own pad source, new on each call; the caller owns it.
// Defined by the platform's source file, which the build picks.
PadSource *CreatePlatformPadSource();

} // namespace qub

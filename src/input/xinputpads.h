// The system's pad source on Windows: XInput's four pad slots, read with
// XInputGetState (XInput 1.3). Its pad-state record is PadState, field for
// field. XInput gives no pad names, so the SDL backend recognises these pads
// by SDL's own name for them instead.
//
// Threads: built on the main thread, then read from the game thread only.
#pragma once

#include "input/padsource.h"

namespace qub
{

class XInputPads : public PadSource
{
public:
    // XInputGetState's shape: a user index and the record to fill; 0 when
    // the pad answers, 1167 (ERROR_DEVICE_NOT_CONNECTED) when none is there.
    using GetStateFn = unsigned long (*)(unsigned long user, void *record);

    // Null: the real XInputGetState. Tests give a scripted one.
    explicit XInputPads(GetStateFn getstate = nullptr);

    bool GetState(int user, PadState &state) override;
    String GetName(int user) override;

private:
    GetStateFn m_getstate;
};

} // namespace qub

// The system's pad source on Windows: XInput's four pad slots, read with
// XInputGetState. Its pad-state record is PadState, field for field. XInput
// gives no pad names, so the SDL backend recognises these pads by SDL's own
// name for them instead.
//
// XInput is loaded at run time, from the system's folder: a stock Windows 8
// to 11 has xinput1_4.dll but not xinput1_3.dll, which only the DirectX
// runtime installs, and Vista and later all have xinput9_1_0.dll. Each gives
// the same XInputGetState. With none of them the game plays without pads.
//
// Threads: built on the main thread, then read from the game thread only.
#pragma once

#include <iterator>

#include "input/padsource.h"

namespace qub
{

class XInputPads : public PadSource
{
public:
    // XInputGetState's shape: a user index and the record to fill; 0 when
    // the pad answers, 1167 (ERROR_DEVICE_NOT_CONNECTED) when none is there.
    using GetStateFn = unsigned long (*)(unsigned long user, void *record);

    // The libraries tried, in order.
    static constexpr char const *kLibraries[] = {"xinput1_4.dll", "xinput1_3.dll", "xinput9_1_0.dll"};

    // The system's pads, through the first of `libraries` (`count` names)
    // that the system's folder holds with XInputGetState in it; a Debug line
    // names it. None: one Warn line, and no slot ever answers.
    explicit XInputPads(char const *const *libraries = kLibraries, int count = (int)std::size(kLibraries));
    // Scripted pads, for tests.
    explicit XInputPads(GetStateFn getstate);

    bool GetState(int user, PadState &state) override;
    String GetName(int user) override;

    // The library the pads are read through; null when scripted or when
    // none was found.
    char const *Library() const { return m_library; }

private:
    GetStateFn m_getstate = nullptr;
    // XInputGetState of the library, of the system's own type.
    void (*m_system)() = nullptr;
    char const *m_library = nullptr;
};

} // namespace qub

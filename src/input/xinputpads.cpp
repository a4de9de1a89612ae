/*
 * Reads a pad slot through a replaceable function pointer, straight into a PadState laid out like
 * XInput's record.
 */
#include "input/xinputpads.h"

#include <windows.h>

#include <cstddef>
#include <xinput.h>

namespace qub
{

// XInput fills PadState in place.
static_assert(sizeof(PadState) == sizeof(XINPUT_STATE));
// Equal size alone would not catch fields in another order, so offsets are checked too.
static_assert(offsetof(PadState, m_buttons) == offsetof(XINPUT_STATE, Gamepad.wButtons));
static_assert(offsetof(PadState, m_lefttrigger) == offsetof(XINPUT_STATE, Gamepad.bLeftTrigger));
static_assert(offsetof(PadState, m_righttrigger) == offsetof(XINPUT_STATE, Gamepad.bRightTrigger));
static_assert(offsetof(PadState, m_thumblx) == offsetof(XINPUT_STATE, Gamepad.sThumbLX));
static_assert(offsetof(PadState, m_thumbry) == offsetof(XINPUT_STATE, Gamepad.sThumbRY));

namespace
{

// Adapts XInput's typed record pointer and calling convention to GetStateFn.
unsigned long RealGetState(unsigned long user, void *record)
{
    return XInputGetState((DWORD)user, (XINPUT_STATE *)record);
}

} // namespace

XInputPads::XInputPads(GetStateFn getstate)
  : m_getstate(getstate ? getstate : RealGetState)
{
}

bool XInputPads::GetState(int user, PadState &state)
{
    if (user < 0 || user >= kMaxPads)
        return false;
    // Filled locally first, so a failed read leaves the caller's state unchanged.
    PadState got;
    if (m_getstate((unsigned long)user, &got) != ERROR_SUCCESS)
        return false;
    state = got;
    return true;
}

String XInputPads::GetName(int) { return String(); }

PadSource *CreatePlatformPadSource() { return new XInputPads(); }

} // namespace qub

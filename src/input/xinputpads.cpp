#include "input/xinputpads.h"

#include <windows.h>

#include <cstddef>
#include <xinput.h>

#include "log.h"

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

using SystemGetState = DWORD(WINAPI *)(DWORD user, XINPUT_STATE *state);

// From the system's folder only: a DLL of that name beside the game or in
// the working folder is never loaded.
HMODULE LoadSystemLibrary(char const *name)
{
    char path[MAX_PATH + 32];
    UINT n = GetSystemDirectoryA(path, MAX_PATH);
    if (!n || n >= MAX_PATH)
        return nullptr;
    path[n++] = '\\';
    for (char const *c = name; *c && n < sizeof(path) - 1; ++c)
        path[n++] = *c;
    path[n] = '\0';
    // No "cannot find the DLL" box on the oldest systems.
    UINT mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = LoadLibraryA(path);
    SetErrorMode(mode);
    return module;
}

} // namespace

XInputPads::XInputPads(char const *const *libraries, int count)
{
    for (int i = 0; i < count && !m_library; ++i)
    {
        HMODULE module = LoadSystemLibrary(libraries[i]);
        if (!module)
            continue;
        FARPROC fn = GetProcAddress(module, "XInputGetState");
        if (!fn)
        {
            FreeLibrary(module);
            continue;
        }
        // The library stays to the end of the process: XInput runs threads
        // of its own, which a FreeLibrary would pull the code from under.
        m_system = (void (*)())fn;
        m_library = libraries[i];
    }
    if (m_library)
    {
        Log::Debug("pads through %s\n", m_library);
        return;
    }
    String tried;
    for (int i = 0; i < count; ++i)
        tried += String(i ? ", " : "") + libraries[i];
    Log::Warn("no XInput library (%s): pads are not read, the keys play\n", tried.C());
}

XInputPads::XInputPads(GetStateFn getstate)
  : m_getstate(getstate)
{
}

bool XInputPads::GetState(int user, PadState &state)
{
    if (user < 0 || user >= kMaxPads)
        return false;
    PadState got;
    unsigned long status = ERROR_DEVICE_NOT_CONNECTED;
    if (m_getstate)
        status = m_getstate((unsigned long)user, &got);
    else if (m_system)
        status = ((SystemGetState)m_system)((DWORD)user, (XINPUT_STATE *)(void *)&got);
    if (status != ERROR_SUCCESS)
        return false;
    state = got;
    return true;
}

String XInputPads::GetName(int) { return String(); }

PadSource *CreatePlatformPadSource() { return new XInputPads(); }

} // namespace qub

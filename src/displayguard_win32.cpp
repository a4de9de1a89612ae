// The window system's side of the shell on Windows. There is no display
// connection to lose, but SDL 1.2's window lacks two things a Windows
// program has:
// - Alt+F4. SDL's window procedure takes every system key for itself and
//   never hands it on, so the system never turns Alt+F4 into a close. Here
//   it becomes the close button's own request (SC_CLOSE), which SDL turns
//   into its quit event: the usual way out.
// - The program's icon on the window (title bar, Alt+Tab, taskbar), at the
//   sizes the system asks for; SDL's window class looks for an icon of its
//   own name instead.
#include "displayguard.h"

#include <windows.h>

#include <SDL.h>
#include <SDL_syswm.h>

#include "log.h"

namespace qub
{

namespace
{

// The window hooked, and SDL's own procedure for it.
HWND g_window;
WNDPROC g_sdlproc;

LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam)
{
    LRESULT result = CallWindowProcA(g_sdlproc, window, msg, wparam, lparam);
    // Bit 29: Alt is held.
    if (msg == WM_SYSKEYDOWN && wparam == VK_F4 && (lparam & (1 << 29)))
        PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    return result;
}

void SetIcon(HWND window, WPARAM which, int width, int height)
{
    // Icon group 1 of the program's resources; kept for the run.
    HANDLE icon = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(width),
                             GetSystemMetrics(height), LR_DEFAULTCOLOR);
    if (icon)
        SendMessageW(window, WM_SETICON, which, (LPARAM)icon);
}

} // namespace

bool DisplayGuard::Available() { return true; }

void DisplayGuard::Install()
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) <= 0 || !info.window || info.window == g_window)
        return;
    // SDL's window class is an ANSI one: so is its procedure.
    g_window = info.window;
    g_sdlproc = (WNDPROC)SetWindowLongPtrA(info.window, GWLP_WNDPROC, (LONG_PTR)WindowProc);
    if (!g_sdlproc)
        Log::Warn("cannot hook the window's keys (error %lu): Alt+F4 will not close it\n", GetLastError());
    SetIcon(info.window, ICON_BIG, SM_CXICON, SM_CYICON);
    SetIcon(info.window, ICON_SMALL, SM_CXSMICON, SM_CYSMICON);
}

} // namespace qub

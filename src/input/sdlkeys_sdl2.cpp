// SDL 2's key numbers, which the browser's SDL (Emscripten's) uses under
// SDL 1.2's calls: letters and punctuation are still their ASCII codes, the
// others 1024 + the scan code, and there are no "world" keys. Its key-state
// array is indexed by those numbers; SDL 2's call for it tells its size,
// SDL 1.2's leaves the count at 0.
#include "input/sdlkeys.h"

#include <SDL.h>

#include "input/keys.h"

namespace qub::SdlKeys
{

namespace
{

constexpr int kWorldKeys = 96;

// In the engine's key order (input/keys.cpp); -1 where no key of the
// browser's SDL reads the engine's.
constexpr int kBeforeWorld[] = {
    SDLK_UNKNOWN, SDLK_UNKNOWN, SDLK_BACKSPACE, SDLK_TAB, SDLK_CLEAR, SDLK_RETURN, SDLK_PAUSE, SDLK_ESCAPE,
    // Space .. Dollar, Ampersand .. Slash, 0 .. 9, Colon .. At
    ' ', '!', '"', '#', '$', '&', '\'', '(', ')', '*', '+', ',', '-', '.', '/',
    '0', '1', '2', '3', '4', '5', '6', '7', '8', '9',
    ':', ';', '<', '=', '>', '?', '@',
    // LeftBracket .. Backquote
    '[', '\\', ']', '^', '_', '`',
    'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm',
    'n', 'o', 'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z',
    SDLK_DELETE,
};

constexpr int kAfterWorld[] = {
    SDLK_KP_0, SDLK_KP_1, SDLK_KP_2, SDLK_KP_3, SDLK_KP_4,
    SDLK_KP_5, SDLK_KP_6, SDLK_KP_7, SDLK_KP_8, SDLK_KP_9,
    SDLK_KP_PERIOD, SDLK_KP_DIVIDE, SDLK_KP_MULTIPLY, SDLK_KP_MINUS, SDLK_KP_PLUS,
    SDLK_KP_ENTER, SDLK_KP_EQUALS,
    SDLK_UP, SDLK_DOWN, SDLK_RIGHT, SDLK_LEFT, SDLK_INSERT, SDLK_HOME, SDLK_END,
    SDLK_PAGEUP, SDLK_PAGEDOWN,
    SDLK_F1, SDLK_F2, SDLK_F3, SDLK_F4, SDLK_F5, SDLK_F6, SDLK_F7, SDLK_F8,
    SDLK_F9, SDLK_F10, SDLK_F11, SDLK_F12, SDLK_F13, SDLK_F14, SDLK_F15,
    SDLK_NUMLOCKCLEAR, SDLK_CAPSLOCK, SDLK_SCROLLLOCK, SDLK_RSHIFT, SDLK_LSHIFT,
    SDLK_RCTRL, SDLK_LCTRL, SDLK_RALT, SDLK_LALT,
    // Meta and Super: a browser has one such key a side.
    SDLK_RGUI, SDLK_LGUI, SDLK_LGUI, SDLK_RGUI,
    SDLK_MODE, SDLK_APPLICATION,
    // Help, Print, SysReq, Break, Menu, Power, Euro, Undo
    SDLK_HELP, SDLK_PRINTSCREEN, SDLK_SYSREQ, SDLK_STOP, SDLK_MENU, SDLK_POWER, -1, SDLK_UNDO,
    // Last
    -1,
};

constexpr int kBefore = (int)(sizeof(kBeforeWorld) / sizeof(*kBeforeWorld));
constexpr int kAfter = (int)(sizeof(kAfterWorld) / sizeof(*kAfterWorld));
static_assert(kBefore == 73, "World0 is key 73");
static_assert(kBefore + kWorldKeys + kAfter == Keys::kKeyboardKeys);
static_assert(kAfterWorld[19] == SDLK_RIGHT && SDLK_RIGHT == 1103);

} // namespace

int Symbol(int key)
{
    if (key < kBefore)
        return kBeforeWorld[key];
    if (key < kBefore + kWorldKeys)
        return -1;
    return kAfterWorld[key - kBefore - kWorldKeys];
}

unsigned char const *States(int *count) { return SDL_GetKeyboardState(count); }

} // namespace qub::SdlKeys

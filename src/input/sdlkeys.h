// Which SDL key symbol reads each keyboard key of the engine (input/keys.h),
// and SDL's array of key states. SDL 1.2 on the desktop numbers its symbols
// as the engine's key table is laid out; the browser's SDL uses SDL 2's
// numbers, and its SDL_GetKeyState reports no array size. The file of the
// platform's numbering answers (sdlkeys_sdl12.cpp, sdlkeys_sdl2.cpp).
//
// Threads: constant tables, readable from any thread.
#pragma once

namespace qub::SdlKeys
{

// The symbol for engine key `key` (0 to Keys::kKeyboardKeys - 1); -1 when
// no SDL key reads it.
int Symbol(int key);

// SDL's key states, indexed by symbol, and in `count` how many there are.
unsigned char const *States(int *count);

} // namespace qub::SdlKeys

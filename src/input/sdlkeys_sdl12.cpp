// SDL 1.2's key numbers (the desktop's SDL, on Linux and Windows): its key
// symbols come in the engine's key order, in runs of consecutive numbers,
// and SDL_GetKeyState reports its array's size.
#include "input/sdlkeys.h"

#include <SDL.h>

#include "input/keys.h"

namespace qub::SdlKeys
{

namespace
{

struct Run
{
    int m_first;
    int m_count;
};

// Keyboard keys in order, as runs of consecutive SDL 1.2 key symbols.
constexpr Run kRuns[] = {
    {SDLK_UNKNOWN, 1}, {SDLK_FIRST, 1}, {SDLK_BACKSPACE, 1}, {SDLK_TAB, 1},
    {SDLK_CLEAR, 1}, {SDLK_RETURN, 1}, {SDLK_PAUSE, 1}, {SDLK_ESCAPE, 1},
    {SDLK_SPACE, 5},        // Space .. Dollar
    {SDLK_AMPERSAND, 10},   // Ampersand .. Slash
    {SDLK_0, 10},
    {SDLK_COLON, 7},        // Colon .. At
    {SDLK_LEFTBRACKET, 6},  // LeftBracket .. Backquote
    {SDLK_a, 26},
    {SDLK_DELETE, 1},
    {SDLK_WORLD_0, 96},
    {SDLK_KP0, 17},         // KP0 .. KPEquals
    {SDLK_UP, 9},           // Up .. PageDown
    {SDLK_F1, 15},
    {SDLK_NUMLOCK, 15},     // NumLock .. Compose
    {SDLK_HELP, 8},         // Help .. Undo
    {-1, 1},                // Last: one past SDL's key table
};

struct Symbols
{
    int m_sym[Keys::kKeyboardKeys];
    int m_count;

    constexpr Symbols() : m_sym(), m_count(0)
    {
        for (Run const &r : kRuns)
            for (int i = 0; i < r.m_count; ++i)
                m_sym[m_count++] = r.m_first < 0 ? -1 : r.m_first + i;
    }
};

constexpr Symbols kSymbols;

static_assert(kSymbols.m_count == Keys::kKeyboardKeys);
static_assert(kSymbols.m_sym[8] == SDLK_SPACE && kSymbols.m_sym[12] == SDLK_DOLLAR);
static_assert(kSymbols.m_sym[19] == SDLK_COMMA && kSymbols.m_sym[22] == SDLK_SLASH);
static_assert(kSymbols.m_sym[39] == SDLK_AT && kSymbols.m_sym[45] == SDLK_BACKQUOTE);
static_assert(kSymbols.m_sym[46] == SDLK_a && kSymbols.m_sym[71] == SDLK_z);
static_assert(kSymbols.m_sym[168] == SDLK_WORLD_95 && kSymbols.m_sym[185] == SDLK_KP_EQUALS);
static_assert(kSymbols.m_sym[194] == SDLK_PAGEDOWN && kSymbols.m_sym[209] == SDLK_F15);
static_assert(kSymbols.m_sym[224] == SDLK_COMPOSE && kSymbols.m_sym[232] == SDLK_UNDO);

} // namespace

int Symbol(int key) { return kSymbols.m_sym[key]; }

unsigned char const *States(int *count) { return SDL_GetKeyState(count); }

} // namespace qub::SdlKeys

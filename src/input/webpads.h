// The browser's pad source: pads through the Gamepad API (Emscripten's
// html5 calls), read as the standard layout the API defines (A B X Y,
// shoulders, triggers, Back, Start, the thumbs, the d-pad; left stick on
// axes 0 and 1, down positive). Slot n is the API's pad n: the browser keeps
// a pad's index while it is away and gives it back when it returns.
//
// A browser shows a page a pad only after one of its buttons was pressed
// there, so a pad plugged in before the page loaded answers from its first
// press on.
//
// Threads: built on the main thread; GetState and GetName then run on the
// game thread, and each call is carried out on the page's thread (where the
// API lives) while the game thread waits for it.
#pragma once

#include "input/padsource.h"

namespace qub
{

class WebPads : public PadSource
{
public:
    bool GetState(int user, PadState &state) override;
    String GetName(int user) override;

private:
    // The last state given per slot, packet number included.
    PadState m_last[kMaxPads] = {};
};

} // namespace qub

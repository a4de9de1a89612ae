// A pad source that never has a pad: the platform's own where pads are not
// read yet (the browser, whose Gamepad API is not wired in).
//
// Threads: as any source (input/padsource.h); it keeps no state.
#pragma once

#include "input/padsource.h"

namespace qub
{

class NoPads : public PadSource
{
public:
    bool GetState(int user, PadState &state) override;
    String GetName(int user) override;
};

} // namespace qub

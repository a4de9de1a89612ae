/*
 * Answers that no pad is connected, whatever slot is asked about.
 */
#include "input/nopads.h"

namespace qub
{

bool NoPads::GetState(int, PadState &) { return false; }

String NoPads::GetName(int) { return String(); }

PadSource *CreatePlatformPadSource() { return new NoPads(); }

} // namespace qub

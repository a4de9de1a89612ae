#include "displayguard.h"

namespace qub
{

// A desktop without a display server to lose: the window is the system's.
bool DisplayGuard::Available() { return true; }
void DisplayGuard::Install() {}

} // namespace qub

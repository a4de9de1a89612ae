/* A DLL that claims to be XInput, for the test that only the system's
   folder is searched: every slot answers, with a pad that holds A. */
#include <string.h>

__declspec(dllexport) unsigned long XInputGetState(unsigned long user, void *state)
{
    (void)user;
    memset(state, 0, 16);
    ((unsigned char *)state)[5] = 0x10;
    return 0;
}

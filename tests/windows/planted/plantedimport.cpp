// A program that links xinput1_3.dll directly, as the game once did: the
// DLL import check must refuse it (tests/windows/imports_test.sh).
#include <windows.h>

#include <xinput.h>

int main()
{
    XINPUT_STATE state;
    return XInputGetState(0, &state) == ERROR_SUCCESS;
}

// padprobe: the system's pad source (EvdevPads on /dev/input) driven from
// standard input, so that a test can hold it to the fake device library.
// Pads are looked for at start, as the game does. One command a line, one
// answer line each on standard output:
//
//   state N    "pad N buttons=HEX lx=.. ly=.. rx=.. ry=.." or "pad N none"
//   name N     "name N TEXT" (TEXT empty when unknown)
//   refresh    "refreshed"
//
// Anything else is answered "?". Ends at the end of its input.
#include <cstdio>
#include <cstring>

#include "input/evdevpads.h"

int main()
{
    qub::EvdevPads pads;
    char line[256];
    while (fgets(line, sizeof line, stdin))
    {
        int user = -1;
        if (sscanf(line, "state %d", &user) == 1)
        {
            qub::PadState s{};
            if (pads.GetState(user, s))
                printf("pad %d buttons=%04x lx=%d ly=%d rx=%d ry=%d\n", user, s.m_buttons, s.m_thumblx,
                       s.m_thumbly, s.m_thumbrx, s.m_thumbry);
            else
                printf("pad %d none\n", user);
        }
        else if (sscanf(line, "name %d", &user) == 1)
            printf("name %d %s\n", user, pads.GetName(user).C());
        else if (!strcmp(line, "refresh\n"))
        {
            pads.Refresh();
            printf("refreshed\n");
        }
        else
            printf("?\n");
        fflush(stdout);
    }
    return 0;
}

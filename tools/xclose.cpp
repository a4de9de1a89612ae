// xclose WINDOW-NAME: asks a window to close, as its close button would.
#include <cstdio>

#include "xcapture.h"

int main(int argc, char **argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: xclose WINDOW-NAME\n");
        return 2;
    }
    unsigned long w = qub::tools::FindWindow(argv[1]);
    if (!w || !qub::tools::CloseWindow(w))
    {
        fprintf(stderr, "xclose: no window named \"%s\"\n", argv[1]);
        return 1;
    }
    return 0;
}

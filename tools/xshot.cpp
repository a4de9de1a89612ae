// xshot WINDOW-NAME|root OUT.png: saves what a window shows as a PNG.
#include <cstdio>
#include <string>

#include "xcapture.h"

int main(int argc, char **argv)
{
    if (argc != 3)
    {
        fprintf(stderr, "usage: xshot WINDOW-NAME|root OUT.png\n");
        return 2;
    }
    std::string name = argv[1];
    unsigned long w = 0;
    if (name != "root" && !(w = qub::tools::FindWindow(name)))
    {
        fprintf(stderr, "xshot: no window named \"%s\"\n", argv[1]);
        return 1;
    }
    qub::tools::Shot shot;
    if (!qub::tools::Capture(w, shot) || !qub::tools::SavePng(shot, argv[2]))
    {
        fprintf(stderr, "xshot: could not capture to %s\n", argv[2]);
        return 1;
    }
    return 0;
}

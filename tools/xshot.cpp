// xshot WINDOW-NAME|root OUT.png: saves what a window shows as a PNG; with
// OUT.ppm, as a binary PPM instead, which a script reads without decoding.
#include <cstdio>
#include <string>

#include "xcapture.h"

namespace
{

bool SavePpm(qub::tools::Shot const &shot, std::string const &path)
{
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    fprintf(f, "P6\n%d %d\n255\n", shot.width, shot.height);
    for (size_t i = 0; i < shot.rgba.size(); i += 4)
        fwrite(&shot.rgba[i], 1, 3, f);
    return fclose(f) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
    {
        fprintf(stderr, "usage: xshot WINDOW-NAME|root OUT.png|OUT.ppm\n");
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
    std::string out = argv[2];
    bool ppm = out.size() > 4 && out.compare(out.size() - 4, 4, ".ppm") == 0;
    if (!qub::tools::Capture(w, shot) || !(ppm ? SavePpm(shot, out) : qub::tools::SavePng(shot, out)))
    {
        fprintf(stderr, "xshot: could not capture to %s\n", argv[2]);
        return 1;
    }
    return 0;
}

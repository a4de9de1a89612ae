/*
 * Writes a text header and then the raw pixel bytes, and reports success only if the header, the
 * pixels and the close all succeeded.
 */
#include "ppm.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qub::peers
{

bool WritePpm(char const *path, int width, int height, uint8_t const *rgb)
{
    FILE *f = fopen(path, "wb");
    if (!f)
    {
        fprintf(stderr, "cannot write %s: %s\n", path, strerror(errno));
        return false;
    }
    size_t bytes = (size_t)width * (size_t)height * 3;
    bool ok = fprintf(f, "P6\n%d %d\n255\n", width, height) > 0 && fwrite(rgb, 1, bytes, f) == bytes;
    // fclose comes first so that the file is closed even after a failed write; it can also report
    // buffered data that did not reach the disk.
    ok = fclose(f) == 0 && ok;
    if (!ok)
        fprintf(stderr, "cannot write %s\n", path);
    return ok;
}

} // namespace qub::peers

// The report is written straight to the debug output, in the shape of a
// log line at Error level: the log itself sits above this layer.
#include "base/assert.h"

#include <cstdarg>
#include <cstdlib>

#include "base/string.h"
#include "platform.h"

namespace qub
{

char const *SourceName(char const *path, char *buf, int size)
{
    // Keep what follows the last "src/" directory; drop the extension.
    char const *start = path;
    for (char const *p = path; *p; ++p)
        if ((p == path || p[-1] == '/') && p[0] == 's' && p[1] == 'r' && p[2] == 'c' && p[3] == '/')
            start = p + 4;
    int n = 0;
    char const *dot = nullptr;
    for (char const *p = start; *p; ++p)
        if (*p == '.')
            dot = p;
        else if (*p == '/')
            dot = nullptr;
    for (char const *p = start; *p && p != dot && n < size - 1; ++p)
        buf[n++] = *p;
    buf[n] = '\0';
    return buf;
}

namespace
{

[[noreturn]] void Report(char const *file, int line, char const *message)
{
    char name[256];
    String report = String::Printf("ERROR: assertion at %s:%d: %s", SourceName(file, name, sizeof(name)),
                                   line, message);
    Platform::DebugOutput(report.C());
    Platform::DebugBreak();
    abort();
}

} // namespace

void AssertFailed(char const *file, int line, char const *cond)
{
    Report(file, line, (String(cond) + "\n").C());
}

void AssertReport(char const *file, int line, char const *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    String message = String::VPrintf(fmt, ap);
    va_end(ap);
    Report(file, line, message.C());
}

} // namespace qub

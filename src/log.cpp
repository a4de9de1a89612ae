#include "log.h"

#include <cstdio>
#include <cstdlib>

#include "base/assert.h"
#include "base/string.h"
#include "platform.h"

namespace qub
{

void Log::Print(int level, char const *fmt, va_list ap)
{
    static char const *const names[] = {"DEBUG", "INFO", "WARN", "ERROR"};
    String line = String(names[level]) + ": " + String::VPrintf(fmt, ap);
    Platform::DebugOutput(line.C());
}

#define QUB_LOG_FN(name, level)            \
    void Log::name(char const *fmt, ...)   \
    {                                      \
        va_list ap;                        \
        va_start(ap, fmt);                 \
        Print(level, fmt, ap);             \
        va_end(ap);                        \
    }

QUB_LOG_FN(Debug, DebugLevel)
QUB_LOG_FN(Info, InfoLevel)
QUB_LOG_FN(Warn, WarnLevel)
QUB_LOG_FN(Error, ErrorLevel)

#undef QUB_LOG_FN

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

[[noreturn]] static void BreakAndAbort()
{
    Platform::DebugBreak();
    abort();
}

void AssertFailed(char const *file, int line, char const *cond)
{
    char name[256];
    Log::Error("assertion at %s:%d: %s\n", SourceName(file, name, sizeof(name)), line, cond);
    BreakAndAbort();
}

void AssertReport(char const *file, int line, char const *fmt, ...)
{
    char name[256];
    va_list ap;
    va_start(ap, fmt);
    String msg = String::VPrintf(fmt, ap);
    va_end(ap);
    Log::Error("assertion at %s:%d: %s", SourceName(file, name, sizeof(name)), line, msg.C());
    BreakAndAbort();
}

} // namespace qub

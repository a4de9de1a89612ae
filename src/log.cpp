/*
 * Formats a message behind its level name and hands the finished line to the platform in one call.
 */
#include "log.h"

#include "base/string.h"
#include "platform.h"

namespace qub
{

void Log::Print(int level, char const *fmt, va_list ap)
{
    // Indexed by level without a check, in the order of Level, so a new level needs its name here.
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

} // namespace qub

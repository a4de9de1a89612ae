// Diagnostic lines "LEVEL: message" on the debug output (standard error),
// never standard output. Callable from any thread; each call writes one
// whole line. A message that ends without "\n" is ended by one; one that
// supplies it goes out as written. Control characters inside the message
// are escaped (Platform::DebugOutput).
#pragma once

#include <cstdarg>

namespace qub
{

class Log
{
public:
    enum Level
    {
        DebugLevel = 0,
        InfoLevel,
        WarnLevel,
        ErrorLevel,
    };

    static void Debug(char const *fmt, ...) __attribute__((format(printf, 1, 2)));
    static void Info(char const *fmt, ...) __attribute__((format(printf, 1, 2)));
    static void Warn(char const *fmt, ...) __attribute__((format(printf, 1, 2)));
    static void Error(char const *fmt, ...) __attribute__((format(printf, 1, 2)));

    static void Print(int level, char const *fmt, va_list ap)
        __attribute__((format(printf, 2, 0)));
};

} // namespace qub

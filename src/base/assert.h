// Assertions guard programming errors only: on failure they log the report
// line at Error level, break into an attached debugger and abort. Ordinary
// input never reaches them. Safe to use from any thread.
#pragma once

namespace qub
{

// Logs "assertion at %s:%d: %s\n" with the source's path under src/ (no
// extension), then breaks and aborts.
[[noreturn]] void AssertFailed(char const *file, int line, char const *cond);

// The same end for reports with a message of their own: logs
// "assertion at %s:%d: " followed by the formatted message.
[[noreturn]] void AssertReport(char const *file, int line, char const *fmt, ...)
    __attribute__((format(printf, 3, 4)));

// "/x/y/src/base/array.h" -> "base/array"; writes into buf.
char const *SourceName(char const *path, char *buf, int size);

} // namespace qub

#define QUB_ASSERT(cond) \
    ((cond) ? (void)0 : ::qub::AssertFailed(__FILE__, __LINE__, #cond))

// Fatal report with a message: QUB_FATAL("still %i entities\n\n", n).
#define QUB_FATAL(...) ::qub::AssertReport(__FILE__, __LINE__, __VA_ARGS__)

// What each platform's files (platform_linux.cpp, platform_win32.cpp,
// platform_web.cpp, with platform_unix.cpp) provide for platform.cpp, which
// puts the sources a test may replace in front of them. Not for use outside the platform layer.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform.h"

namespace qub::Platform
{

// Nanoseconds on a monotonic clock.
int64_t NativeCounter();
void NativeSleep(int ms);
// Until NativeCounter() reads `when`.
void NativeSleepUntil(int64_t when);
// One whole line to the platform's debug output.
void NativeOutput(char const *line);
// OpenDataFile with `why` and `error` given, and set to None and 0.
FILE *NativeOpen(char const *path, bool binary, OpenError *why, int *error);

// The POSIX platforms' NativeOpen (platform_unix.cpp): `path` opened
// read-only with `flags` added, as a stream if it is a regular file. An
// O_NONBLOCK in `flags` holds for the open alone.
FILE *OpenRegularFile(char const *path, int flags, bool binary, OpenError *why, int *error);

} // namespace qub::Platform

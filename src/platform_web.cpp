// The platform seam in a browser (Emscripten): the files preloaded into the
// in-memory file system, and sleeping off the page's thread only; the
// clock, log output (the page's console) and semaphores (on the memory the
// page's workers share) are platform_unix.cpp's. There is no debugger to
// ask and no /proc.
//
// The browser's main thread must never sleep: it owns the frame (the
// browser calls it once per display refresh and paces it), and a sleep
// there spins and stalls the page. Other threads sleep for real.
#include "platform.h"
#include "platform_native.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <emscripten/threading.h>
#include <unistd.h>

namespace qub::Platform
{

namespace
{

// Where the program stands in the preloaded file system: the data sits
// beside it as it does beside an installed game.
char const kProgramPath[] = "/brevandor";

} // namespace

void NativeSleep(int ms)
{
    if (ms <= 0 || emscripten_is_main_browser_thread())
        return;
    timespec ts{ms / 1000, (long)(ms % 1000) * 1000000};
    while (nanosleep(&ts, &ts) < 0 && errno == EINTR)
    {
    }
}

void NativeSleepUntil(int64_t when)
{
    if (emscripten_is_main_browser_thread())
        return;
    int64_t left = when - NativeCounter();
    if (left <= 0)
        return;
    timespec ts{(time_t)(left / 1000000000), (long)(left % 1000000000)};
    while (nanosleep(&ts, &ts) < 0 && errno == EINTR)
    {
    }
}

bool DebuggerAttached() { return false; }

void DebugBreak() {}

// The page gives every program its three streams.
void EnsureStandardStreams() {}

void SetEnvironmentDefault(char const *name, char const *value) { setenv(name, value, 0); }

// The page has no process signals.
void TakeProcessSignals() {}

char PathSeparator() { return '/'; }

bool ExecutablePath(char *buffer, size_t size)
{
    if (size < sizeof(kProgramPath))
    {
        if (size)
            buffer[0] = '\0';
        return false;
    }
    memcpy(buffer, kProgramPath, sizeof(kProgramPath));
    return true;
}

FILE *NativeOpen(char const *path, bool binary, OpenError *why, int *error)
{
    return OpenRegularFile(path, 0, binary, why, error);
}

} // namespace qub::Platform

// The platform seam on Linux: nanosleep and clock_nanosleep to a deadline,
// the tracer field of /proc/self/status, /proc/self/exe and opening data
// files; the clock, log output and semaphores are platform_unix.cpp's,
// shared with the browser.
#include "platform.h"
#include "platform_native.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace qub::Platform
{

void NativeSleep(int ms)
{
    if (ms <= 0)
        return;
    timespec ts{ms / 1000, (long)(ms % 1000) * 1000000};
    while (nanosleep(&ts, &ts) < 0 && errno == EINTR)
    {
    }
}

void NativeSleepUntil(int64_t when)
{
    // The kernel lets a sleeping thread wake up to 50 us late by default;
    // a frame's deadline wants it on time. Once per thread that sleeps so.
    static thread_local bool const slack = prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0) == 0;
    (void)slack;
    // The same clock as NativeCounter, so the deadline is absolute.
    timespec ts{(time_t)(when / 1000000000), (long)(when % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR)
    {
    }
}

bool DebuggerAttached()
{
    FILE *f = fopen("/proc/self/status", "r");
    if (!f)
        return false;
    char buf[256];
    int pid = 0;
    while (fgets(buf, sizeof(buf), f))
        if (!strncmp(buf, "TracerPid:", 10))
        {
            pid = atoi(buf + 10);
            break;
        }
    fclose(f);
    return pid != 0;
}

void DebugBreak()
{
    // A SIGTRAP with no debugger kills the process before abort() runs.
    if (DebuggerAttached())
        raise(SIGTRAP);
}

void EnsureStandardStreams()
{
    // In order, so the open takes exactly the missing number.
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF)
        {
            int got = open("/dev/null", fd ? O_WRONLY : O_RDONLY);
            if (got >= 0 && got != fd)
                close(got);
        }
}

void SetEnvironmentDefault(char const *name, char const *value) { setenv(name, value, 0); }

namespace
{

void HungUp(int)
{
    // Whoever takes SIGTERM (SDL, which posts its quit event) takes this.
    raise(SIGTERM);
}

} // namespace

void TakeProcessSignals()
{
    signal(SIGPIPE, SIG_IGN);
    // Started under nohup, the hang-up stays ignored, as asked.
    struct sigaction old;
    if (sigaction(SIGHUP, nullptr, &old) != 0 || old.sa_handler != SIG_DFL)
        return;
    struct sigaction sa = {};
    sa.sa_handler = HungUp;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGHUP, &sa, nullptr);
}

char PathSeparator() { return '/'; }

bool ExecutablePath(char *buffer, size_t size)
{
    if (!size)
        return false;
    buffer[0] = '\0';
    ssize_t n = readlink("/proc/self/exe", buffer, size - 1);
    if (n <= 0 || (size_t)n >= size - 1)
    {
        // Too long to tell whether it was cut: no path is better than a
        // wrong one.
        buffer[0] = '\0';
        return false;
    }
    buffer[n] = '\0';
    return true;
}

FILE *NativeOpen(char const *path, bool binary, OpenError *why, int *error)
{
    // Non-blocking, so that a FIFO's open returns at once instead of waiting
    // for a writer.
    return OpenRegularFile(path, O_NONBLOCK | O_NOCTTY, binary, why, error);
}

} // namespace qub::Platform
